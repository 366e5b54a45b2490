#include <gtest/gtest.h>

#include "settings/identity.hpp"

namespace {

using quorix::settings::first_adapter_address;
using quorix::settings::wmic_property;

TEST(WmicOutput, TakesTheFirstNonEmptyValueOfTheProperty) {
  struct Case {
    const char* output;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"\r\r\n\r\r\nSerialNumber=S123  \r\r\n\r\r\n", "S123"},
      {"\r\r\nSerialNumber=\r\r\n\r\r\nSerialNumber= WD-77 \r\r\n", "WD-77"},  // an empty disk is skipped
      {"SerialNumber=\r\n", std::nullopt},
      {"", std::nullopt},
      {"XSerialNumber=1\r\nSerialNumberX=2\r\n", std::nullopt},
      {"  SerialNumber=A=B\r\n", "A=B"},
  };
  for (const auto& c : cases) EXPECT_EQ(wmic_property(c.output, "SerialNumber"), c.expected) << c.output;
}

// What wmic writes into a pipe: UTF-16LE after a byte-order mark (Wine's wmic, and Windows').
std::string utf16_with_mark(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t unit : text) out += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  return out;
}

TEST(WmicOutput, ReadsUtf16AfterAByteOrderMark) {
  struct Case {
    std::string output;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {utf16_with_mark(u"\r\r\n\r\r\nSerialNumber=S123  \r\r\n\r\r\n"), "S123"},
      {utf16_with_mark(u"SerialNumber=Disque-\u00e9t\u00e9\r\n"), "Disque-\u00e9t\u00e9"},
      {utf16_with_mark(u"SerialNumber=\r\n"), std::nullopt},
      {utf16_with_mark(u"SerialNumber=AB") + "\x43", "AB"},  // an odd last byte is no character
      {"\xEF\xBB\xBFSerialNumber=U8\r\n", "U8"},
      {"\xFF\xFE", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(wmic_property(c.output, "SerialNumber"), c.expected) << c.output;
}

TEST(GetmacOutput, SkipsDisconnectedAndNullAdapters) {
  struct Case {
    const char* output;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"\"00-1A-2B-3C-4D-5E\",\"\\Device\\Tcpip_{X}\"\r\n", "00:1A:2B:3C:4D:5E"},
      {"\"N/A\",\"Media disconnected\"\r\n\"00-00-00-00-00-E0\",\"x\"\r\n\"AA-BB-CC-DD-EE-FF\",\"y\"\r\n",
       "AA:BB:CC:DD:EE:FF"},
      {"\r\n\"\",\"x\"\r\n", std::nullopt},
      {"", std::nullopt},
      {" \" 12-34-56-78-9A-BC \" ,x", "12:34:56:78:9A:BC"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_adapter_address(c.output), c.expected) << c.output;
}

}  // namespace
