#include "core/lowercase.hpp"

#include "base/text.hpp"
#include "platform/case_mapping.hpp"

namespace quorix::text {

namespace {

// Combining marks and similar characters that the final-sigma rule looks through.
bool is_case_ignorable(char32_t c) {
  return c == 0x27 || c == 0x2E || c == 0x3A || c == 0xB7 || c == 0x2019 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

}  // namespace

std::string to_lower_unicode(std::string_view utf8) {
  const std::u32string cps = code_points(utf8);
  std::string out;
  // Reserved at the input size as an estimate only; the output may grow past it.
  out.reserve(utf8.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
      continue;
    }
    if (c == 0x130) {  // İ lower-cases to two characters
      out.push_back('i');
      append_utf8(out, 0x307);
      continue;
    }
    // Final-sigma rule: looking past case-ignorable characters on each side, the final form is
    // chosen only when a cased character comes before and none comes after, so at the end of a
    // word but not as a lone letter.
    if (c == 0x3A3) {
      bool before = false, after = false;
      // j-- > 0 walks from i-1 down to 0 without unsigned wrap-around.
      for (size_t j = i; j-- > 0;) {
        if (is_case_ignorable(cps[j])) continue;
        before = platform::case_mapping::is_cased(cps[j]);
        break;
      }
      for (size_t j = i + 1; j < cps.size(); ++j) {
        if (is_case_ignorable(cps[j])) continue;
        after = platform::case_mapping::is_cased(cps[j]);
        break;
      }
      append_utf8(out, before && !after ? 0x3C2 : 0x3C3);
      continue;
    }
    append_utf8(out, platform::case_mapping::to_lower(c));
  }
  return out;
}

}  // namespace quorix::text
