/*
 * Tests the bounded JSON reader. Text within the size and depth limits must parse exactly as the
 * plain parser parses it, and text one byte or one level past them must be refused. A case table
 * covers depth, size, brackets and escapes inside strings, and malformed input, checking parse,
 * parse_ordered and parse_or_discarded together. A file fixture then checks that read_file treats
 * an absent file as an empty success, and that each refusal carries a fault kind and a message
 * that starts with the path.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/bounded_json.hpp"
#include "test_env.hpp"

namespace {

namespace bj = quorix::bounded_json;
using quorix::json;

// nested(2, "1") gives "[[1]]"; with an empty inner, it gives empty arrays nested depth levels
// deep.
std::string nested(std::size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(BoundedJson, EachLimitHoldsAtItsValueAndRefusesOnePast) {
  struct Case {
    const char* name;
    std::string text;
    bj::Limits limits;
    const char* error;  // the start of the refusal; nullptr when the text is read
  };
  // The refusal messages below show the order is {bytes, levels}: small allows 16 bytes and 3
  // levels.
  const bj::Limits shallow{1024, 3}, small{16, 3};
  // Worked counts: {"k":"01234567"} is exactly 16 bytes, and one more digit makes 17. In the
  // escaped-backslash case the string ends after the doubled backslash, so the outer array plus
  // three brackets make four levels, one past three.
  const Case cases[] = {
      {"depth at the limit", nested(64), bj::record_file, nullptr},
      {"one level past", nested(65), bj::record_file, "JSON trop imbriqué : plus de 64 niveaux"},
      {"objects count as levels", R"({"a":{"b":{"c":{"d":1}}}})", shallow, "JSON trop imbriqué : plus de 3 niveaux"},
      {"the nested attack", "{\"a\":" + nested(100000) + "}", bj::settings_file, "JSON trop imbriqué"},
      {"brackets in a string are text", "[\"" + std::string(100, '[') + "\"]", bj::record_file, nullptr},
      {"an escaped quote keeps the string open", R"(["\"[[[[", 1])", shallow, nullptr},
      {"an escaped backslash closes it", R"(["\\",[[[1]]]])", shallow, "JSON trop imbriqué : plus de 3 niveaux"},
      {"size at the bound", R"({"k":"01234567"})", small, nullptr},
      {"one byte over", R"({"k":"012345678"})", small, "JSON trop volumineux : plus de 16 octets"},
      {"not JSON within the limits", "{oops", shallow, "[json.exception.parse_error"},
      {"unbalanced closers", "]]]]", shallow, "[json.exception.parse_error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both parse flavours run on every case so that their verdicts and messages can be compared.
    const auto plain = bj::parse(c.text, c.limits);
    const auto ordered = bj::parse_ordered(c.text, c.limits);
    if (!c.error) {
      ASSERT_TRUE(plain) << plain.error();
      ASSERT_TRUE(ordered) << ordered.error();
      EXPECT_EQ(*plain, json::parse(c.text));
      EXPECT_FALSE(bj::parse_or_discarded(c.text, c.limits).is_discarded());
      continue;
    }
    ASSERT_FALSE(plain);
    EXPECT_TRUE(plain.error().starts_with(c.error)) << plain.error();
    ASSERT_FALSE(ordered);
    // The ordered reader must refuse with the very same text, not just the same prefix.
    EXPECT_EQ(ordered.error(), plain.error());
    EXPECT_TRUE(bj::parse_or_discarded(c.text, c.limits).is_discarded());
  }
}

class BoundedJsonFile : public quorix::test::SandboxTest {};

TEST_F(BoundedJsonFile, AnAbsentFileIsNothingAndEveryRefusalNamesTheFile) {
  using Fault = bj::FileError::Fault;
  struct Case {
    const char* name;
    std::optional<std::string> content;  // a folder when nullopt
    std::optional<Fault> fault;
    const char* reason;
  };
  const bj::Limits small{64, 3};
  const Case cases[] = {
      {"an object", R"({"a": [1, 2]})", std::nullopt, ""},
      {"a folder", std::nullopt, Fault::unreadable, bj::not_regular},
      {"over the size", "[" + std::string(70, ' ') + "]", Fault::over_limit, "JSON trop volumineux"},
      {"over the depth", nested(4), Fault::over_limit, "JSON trop imbriqué"},
      {"not JSON", "{oops", Fault::not_json, "[json.exception.parse_error"},
  };
  // Checked before the table: an absent file is a success holding no value, not a fault.
  const auto absent = bj::read_file(root / "absent.json", small);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own path named after it, so the folder case cannot clash with a written
    // file.
    const auto path = root / (std::string(c.name) + ".json");
    if (c.content)
      write(path, *c.content);
    else
      std::filesystem::create_directories(path);
    const auto read = bj::read_file(path, small);
    if (!c.fault) {
      ASSERT_TRUE(read) << read.error().text;
      // Only the object case reaches this line, since it is the one case with content and no
      // fault.
      EXPECT_EQ(read->value(), json::parse(*c.content));
      continue;
    }
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().fault, *c.fault);
    // rfind at position 0 tests for a prefix: the text must begin with the path, then " : ", then
    // the reason. Here "[" plus 70 spaces plus "]" is 72 bytes, over 64, and nested(4) is four
    // levels, over 3.
    EXPECT_EQ(read.error().text.rfind(path.string() + " : " + c.reason, 0), 0u) << read.error().text;
  }
}

}  // namespace
