/*
 * Checks the PowerShell quoting helpers. ps_quote wraps text in single quotes and doubles each
 * quote character inside. ps_contains_pattern and ps_exact_name quote the same way, but first put
 * a backtick before the wildcard characters * ? [ ] and before a backtick. ps_contains_pattern
 * also wraps the text in * so it matches anywhere.
 */
#include <gtest/gtest.h>

#include "camera/printer_powershell.hpp"

namespace {

TEST(PowerShellQuoting, EveryQuoteCharacterIsDoubledAndNothingElseTouched) {
  struct Case {
    const char* text;
    const char* quoted;
  };
  // Inside single quotes PowerShell expands neither $(...) nor backtick escapes, so these pass
  // through unchanged. The three-byte sequences of the next case are doubled like the ASCII quote,
  // those of the case after are not, and a cut-off sequence is kept as it is.
  const Case cases[] = {
      {"DNP DS620", "'DNP DS620'"},
      {"", "''"},
      {"O'Neil", "'O''Neil'"},
      {"''", "''''''"},
      {"$(Stop-Computer) `n \"x\"", "'$(Stop-Computer) `n \"x\"'"},
      {"a\xE2\x80\x98"
       "b\xE2\x80\x99"
       "c\xE2\x80\x9A"
       "d\xE2\x80\x9B",
       "'a\xE2\x80\x98\xE2\x80\x98"
       "b\xE2\x80\x99\xE2\x80\x99"
       "c\xE2\x80\x9A\xE2\x80\x9A"
       "d\xE2\x80\x9B\xE2\x80\x9B'"},
      {"\xE2\x80\x9C\xE2\x80\x9D", "'\xE2\x80\x9C\xE2\x80\x9D'"},
      {"\xE2\x80", "'\xE2\x80'"},
  };
  for (const auto& c : cases) EXPECT_EQ(quorix::camera::ps_quote(c.text), c.quoted) << c.text;
}

TEST(PowerShellQuoting, ContainsPatternsEscapeWildcards) {
  struct Case {
    const char* text;
    const char* pattern;
  };
  // A quote is doubled, not backticked, while * ? [ ] and the backtick each get a backtick in
  // front; the empty text still yields '**'.
  const Case cases[] = {
      {"ds620", "'*ds620*'"},
      {"", "'**'"},
      {"a*b?[c]`d", "'*a`*b`?`[c`]``d*'"},
      {"it's", "'*it''s*'"},
  };
  for (const auto& c : cases) EXPECT_EQ(quorix::camera::ps_contains_pattern(c.text), c.pattern) << c.text;
}

TEST(PowerShellQuoting, ExactNamesEscapeWildcards) {
  struct Case {
    const char* text;
    const char* name;
  };
  const Case cases[] = {{"DNP DS620", "'DNP DS620'"}, {"*", "'`*'"}, {"DS[6]20 ?`'", "'DS`[6`]20 `?``'''"}};
  for (const auto& c : cases) EXPECT_EQ(quorix::camera::ps_exact_name(c.text), c.name) << c.text;
}

}  // namespace
