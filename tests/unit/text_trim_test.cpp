/*
 * Checks that quorix::text::trim removes ASCII and Unicode white space from the ends of UTF-8
 * text, and that flag_value reads flag text padded with such white space as its digit.
 */
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "settings/flags.hpp"

namespace {

struct TrimCase {
  const char* input;
  const char* expected;
};

// Trimming works on UTF-8 at both ends only. The byte-order mark counts as white space here. A
// zero-width space, a sequence cut short, a lone continuation byte and white space between other
// characters are left as they are.
TEST(TextTrim, StripsAsciiAndUnicodeWhiteSpaceAtBothEndsOnly) {
  const TrimCase cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"\xC2\xA0"
       "1"
       "\xC2\xA0",
       "1"},  // no-break space
      {"\xE2\x80\x83"
       "1"
       "\xE3\x80\x80",
       "1"},  // em space, ideographic space
      {"\xEF\xBB\xBF"
       "1\r\n",
       "1"},  // byte order mark, then CR LF
      {"\xC2\x85\xE1\x9A\x80\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F"
       "x",
       "x"},
      {"\xE2\x80\x80\xE2\x80\x8A"
       "x"
       "\xE2\x80\x85",
       "x"},  // first and last of U+2000…U+200A
      {"a"
       "\xC2\xA0"
       "b",
       "a"
       "\xC2\xA0"
       "b"},  // inside stays
      {"\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x"},               // zero-width space is not white space
      {"x\xC2", "x\xC2"},  // a cut sequence is not white space
      {"\xA0x", "\xA0x"},  // nor a lone continuation byte
      {"\xC3\xA9 ", "\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(quorix::text::trim(c.input), c.expected) << "input: " << c.input;
}

TEST(TextTrim, FlagFilesWithUnicodeWhiteSpaceReadAsTheirDigit) {
  using quorix::settings::Flag;
  const TrimCase cases[] = {{"\xC2\xA0"
                             "1",
                             "1"},
                            {"1"
                             "\xE3\x80\x80",
                             "1"},
                            {"\xEF\xBB\xBF"
                             "0\n",
                             "0"},
                            {"\xE2\x80\x83"
                             "0"
                             "\xE2\x80\x83",
                             "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // The expected digit sets the expected flag, "1" true and "0" false, and both flags must read
    // it alike.
    const bool one = std::string_view(c.expected) == "1";
    EXPECT_EQ(quorix::settings::flag_value(Flag::kiosk_on_startup, std::string(c.input)), one);
    EXPECT_EQ(quorix::settings::flag_value(Flag::steamvr_on_startup, std::string(c.input)), one);
  }
}

}  // namespace
