/*
 * Matches a camera description against a fixed table of Canon models that offer CCAPI and a list
 * of models known to lack it, and turns the verdict and the table into JSON for the bridge.
 * check_ccapi_compat lowers the description once and tests every match text of every row, keeping
 * the longest hit. Only when no row matches does it consult the unsupported list; otherwise the
 * answer is "unknown". Both tables are function-local statics built on first use and returned by
 * reference.
 */
#include "camera/ccapi_compat.hpp"

#include <algorithm>

namespace quorix::camera {

namespace {

constexpr std::string_view hybrid = "Hybride EOS R";

// Only A–Z are lowered. Every other byte stays as it is, including the bytes of UTF-8 sequences,
// so accented letters are compared exactly.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return out;
}

// Both sides go through ascii_lower, so "eos r5" in a description matches the table's "EOS R5".
bool occurs(const std::string& lowered_description, std::string_view text) {
  return lowered_description.find(ascii_lower(text)) != std::string::npos;
}

}  // namespace

const std::vector<CcapiModel>& ccapi_models() {
  // Row order matters: on hits of equal length the earlier row wins, and
  // list_ccapi_compatible_models reports rows in this order.
  static const std::vector<CcapiModel> models = {
      {"EOS R1", {"EOS R1"}, hybrid, false},
      {"EOS R3", {"EOS R3"}, hybrid, true},
      {"EOS R5 Mark II", {"EOS R5m2", "EOS R5 Mark II"}, hybrid, false},
      {"EOS R5", {"EOS R5"}, hybrid, true},
      {"EOS R6 Mark II", {"EOS R6m2", "EOS R6 Mark II"}, hybrid, true},
      {"EOS R6", {"EOS R6"}, hybrid, true},
      {"EOS R7", {"EOS R7"}, hybrid, true},
      {"EOS R8", {"EOS R8"}, hybrid, true},
      {"EOS R10", {"EOS R10"}, hybrid, true},
      {"EOS R50", {"EOS R50"}, hybrid, true},
      {"EOS R100", {"EOS R100"}, hybrid, false},
      {"EOS-1D X Mark III", {"EOS-1D X Mark III", "1D X Mark III"}, "Reflex pro", true},
      {"PowerShot V10", {"PowerShot V10"}, "PowerShot", false},
      {"PowerShot V1", {"PowerShot V1"}, "PowerShot", false},
  };
  return models;
}

const std::vector<std::string_view>& ccapi_unsupported_texts() {
  static const std::vector<std::string_view> texts = {
      "EOS 200D",       "EOS 250D",        "EOS 850D",       "EOS 800D",        "EOS 90D",        "EOS 80D",
      "EOS 77D",        "EOS 760D",        "EOS 750D",       "EOS 700D",        "EOS 4000D",      "EOS 2000D",
      "EOS 5D Mark IV", "EOS 5D Mark III", "EOS 6D Mark II", "EOS 6D",          "EOS 7D Mark II", "EOS 1D X Mark II",
      "EOS 5DS",        "EOS 5DSR",        "EOS M50",        "EOS M50 Mark II", "EOS M6 Mark II", "EOS M200",
      "EOS M100",       "EOS RP",          "EOS Ra",         "Rebel SL2",       "Rebel SL3",      "Rebel T7",
      "Rebel T8i",      "Kiss X9",         "Kiss X10",
  };
  return texts;
}

ordered_json to_json(const CcapiCompat& c) {
  ordered_json out;
  out["level"] = c.level;
  // A missing model becomes JSON null rather than an absent member.
  out["canonical_model"] = c.canonical_model ? ordered_json(*c.canonical_model) : ordered_json(nullptr);
  out["activation_required"] = c.activation_required;
  return out;
}

CcapiCompat check_ccapi_compat(std::string_view description) {
  const std::string lowered = ascii_lower(description);
  const CcapiModel* best = nullptr;
  size_t best_length = 0;
  // For "Canon EOS R100", "EOS R1" (6 chars) is taken first, then "EOS R10" (7) and "EOS R100" (8)
  // each replace it, so the answer is EOS R100.
  for (const auto& model : ccapi_models()) {
    for (auto text : model.match_texts) {
      // Strictly longer: on a tie the earlier row keeps its place.
      if (text.size() > best_length && occurs(lowered, text)) {
        best = &model;
        best_length = text.size();
      }
    }
  }
  // A supported match wins even when an unsupported text also occurs in the description.
  if (best) return {"compatible", std::string(best->name), best->activation_required};
  const auto& unsupported = ccapi_unsupported_texts();
  if (std::any_of(unsupported.begin(), unsupported.end(), [&](auto text) { return occurs(lowered, text); }))
    return {"not_compatible", std::nullopt, false};
  return {"unknown", std::nullopt, false};
}

ordered_json list_ccapi_compatible_models() {
  ordered_json out = ordered_json::array();
  for (const auto& model : ccapi_models()) {
    ordered_json row;
    row["name"] = model.name;
    row["activation_required"] = model.activation_required;
    row["category"] = model.category;
    out.push_back(row);
  }
  return out;
}

}  // namespace quorix::camera
