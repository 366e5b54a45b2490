/*
 * Tests expand_percent_vars, which replaces %NAME% references with environment values. The first
 * test compares it on random inputs against a slow form of the rule. The second checks that a text
 * or result over the length limit is refused with the path_too_long message. Variables are set and
 * unset through ScopedEnv.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/env.hpp"
#include "base/text.hpp"
#include "test_env.hpp"

namespace {

using quorix::env::expand_percent_vars;

// The rule as stated, one whole-text replacement per name found: the slow form that the
// expansion must match.
std::string expand_by_rescanning(std::string_view input) {
  // Names are collected first, from the original input, left to right. Two adjacent percent signs
  // give no name, and the search resumes after the closing sign, so "%A%B%" yields only A.
  std::vector<std::string> names;
  size_t pos = 0;
  for (;;) {
    size_t open = input.find('%', pos);
    if (open == std::string_view::npos) break;
    size_t close = input.find('%', open + 1);
    if (close == std::string_view::npos) break;
    if (close > open + 1) names.emplace_back(input.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  // Each name then replaces all of its occurrences in the current text in turn. A value brought in
  // by an earlier name can therefore be rewritten by a later one, and unset names leave their
  // references in place.
  std::string out(input);
  for (const auto& name : names)
    if (auto value = quorix::env::get(name)) out = quorix::text::replace_all(out, "%" + name + "%", *value);
  return out;
}

// Random texts made of references, signs and letters, under random values that bring
// signs and references of their own: the cases where references share signs, values join
// with their neighbours into new references, and names come back.
TEST(PathExpansionLimits, MatchesTheRuleOnRandomTextsAndValues) {
  quorix::test::ScopedEnv env;
  const char* names[] = {"QXA", "QXB", "QXC"};
  const char* tokens[] = {"%", "%%", "QXA", "QXB", "qxa", "QXC", "x", "Q", "XB", "\xC3\xA9"};
  const char* values[] = {"",      "v",     "%",        "%%",       "%QXB%",       "QXB%",  "%QXA",
                          "%QXA%", "%QXC%", "x%QXA%%QXB%", "%QXA%%QXA%", "QX", "%QX", "\xC3\xA9%"};
  // A fixed seed makes any failing round repeat on every run.
  std::mt19937 random(20240611);
  auto pick = [&](auto& list) { return list[random() % std::size(list)]; };
  for (int round = 0; round < 20000; ++round) {
    for (auto name : names) {
      // About one round in five leaves a given variable unset, so unset names mix with set ones.
      if (random() % 5 == 0) env.unset(name);
      else env.set(name, pick(values));
    }
    std::string input;
    // Builds texts of 0 to 11 tokens, so the empty text is included.
    for (unsigned i = random() % 12; i > 0; --i) input += pick(tokens);
    const auto expanded = expand_percent_vars(input);
    // These inputs and values are short, so each one must be accepted.
    ASSERT_TRUE(expanded) << input;
    ASSERT_EQ(*expanded, expand_by_rescanning(input))
        << "input: " << input << "  QXA=" << quorix::env::get("QXA").value_or("(unset)")
        << "  QXB=" << quorix::env::get("QXB").value_or("(unset)") << "  QXC=" << quorix::env::get("QXC").value_or("(unset)");
  }
}

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(PathExpansionLimits, RefusesATextOrResultLongerThanWindowsAccepts) {
  quorix::test::ScopedEnv env;
  // 20000 characters fit under the 32767 limit once, but not twice, which the "two long values"
  // case relies on.
  env.set("QX_LONG", std::string(20000, 'a'));
  env.set("QX_TWICE", "%QX_TWICE%%QX_TWICE%");  // doubles the text at each reference
  const std::string refused = std::string(quorix::env::path_too_long) + "32767 caractères";
  struct Case {
    std::string name;
    std::string input;
    bool accepted;
  };
  // Length is counted in UTF-16 units: a two-byte sequence counts once and a four-byte one twice.
  // So 16384 four-byte sequences make 32768 units, one over the limit. Under the rule, the 40
  // QX_TWICE references double their count on each of 40 passes, heading for 40 × 2^40 copies, so
  // the result must be refused at the limit.
  const Case cases[] = {
      {"longest text", std::string(32767, 'a'), true},
      {"one character more", std::string(32768, 'a'), false},
      {"two-byte characters count once", repeat("\xC3\xA9", 32767), true},
      {"one two-byte character more", repeat("\xC3\xA9", 32768), false},
      {"four-byte characters count twice", repeat("\xF0\x9F\x98\x80", 16384), false},
      {"an 11.7 MiB request", std::string(11'700'000, '%'), false},
      {"one long value", "%QX_LONG%", true},
      {"two long values", "%QX_LONG%;%QX_LONG%", false},
      {"a value that doubles at each of 40 references", repeat("%QX_TWICE%", 40), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expanded = expand_percent_vars(c.input);
    if (c.accepted) {
      EXPECT_TRUE(expanded);
    } else {
      // ASSERT stops the case here, so error() is read only on a refused result.
      ASSERT_FALSE(expanded);
      EXPECT_EQ(expanded.error(), refused);
    }
  }
}

}  // namespace
