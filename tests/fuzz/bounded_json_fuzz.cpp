// libFuzzer target: the JSON reader refuses whatever is over its limits before the parser
// runs, and what it accepts is JSON within them that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/bounded_json.hpp"

namespace bj = quorix::bounded_json;
using quorix::json;

namespace {

constexpr bj::Limits limits{2048, 8};

std::size_t depth_of(const json& value) {
  std::size_t deepest = 0;
  if (value.is_structured())
    for (const auto& item : value) deepest = std::max(deepest, depth_of(item));
  return value.is_structured() ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto plain = bj::parse(text, limits);
  const auto ordered = bj::parse_ordered(text, limits);
  if (plain.has_value() != ordered.has_value()) std::abort();
  if (bj::parse_or_discarded(text, limits).is_discarded() == plain.has_value()) std::abort();
  // Within the limits the reader agrees with the parser's own verdict, which builds nothing.
  if (bj::check(text, limits) && json::accept(text) != plain.has_value()) std::abort();
  if (!plain) return 0;
  if (text.size() > limits.max_bytes || depth_of(*plain) > limits.max_depth) std::abort();
  const auto again = bj::parse(plain->dump(), bj::Limits{size * 6 + 64, limits.max_depth});
  if (!again || *again != *plain) std::abort();
  return 0;
}
