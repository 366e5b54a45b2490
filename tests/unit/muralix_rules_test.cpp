/*
 * Checks the pure rules of the image folder feature: which file names count as images, which names
 * from the page may serve as a subfolder or a filter, how a taken name is numbered, and how the
 * drive list printed by wmic becomes paths and labels.
 */
#include <gtest/gtest.h>

#include "muralix/rules.hpp"
#include "muralix/usb.hpp"

namespace {

using namespace quorix::muralix;

TEST(MuralixRules, ImagesAreKnownByTheirExtensionInAnyCase) {
  // Only the last extension counts and must match exactly: a trailing space, a name that is only
  // an extension, or one with nothing before the dot is rejected.
  const std::pair<const char*, bool> cases[] = {
      {"a.jpg", true},      {"a.JPEG", true},  {"b.Png", true},  {"c.gif", true},   {"d.BMP", true},
      {"e.webp", true},     {"f.tga", true},   {"g.txt", false}, {"png", false},    {".png", false},
      {"h.png.txt", false}, {"i.tiff", false}, {"j.", false},    {"k.jpg ", false},
  };
  for (const auto& [name, image] : cases) EXPECT_EQ(is_image_name(name), image) << name;
}

TEST(MuralixRules, NamesFromThePageArePlainComponents) {
  struct Case {
    const char* name;
    bool subfolder;  // valid as a subfolder argument
    bool filter;     // valid as a filter's name
  };
  // The empty name and hidden names are valid subfolders but not filter names; any "..", slash or
  // backslash is refused.
  const Case cases[] = {
      {"", true, false},    {"animals", true, true}, {"Été 2024", true, true}, {".hidden", true, false},
      {"..", false, false}, {"a..b", false, false},  {"a/b", false, false},    {"a\\b", false, false},
      {"/", false, false},  {"...", false, false},   {"x.", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_subfolder(c.name), c.subfolder) << c.name;
    EXPECT_EQ(is_valid_filter_name(c.name), c.filter) << c.name;
  }
}

TEST(MuralixRules, TakenNamesAreNumberedBeforeTheExtension) {
  // The number goes before the last extension; a name starting with a dot is numbered at its end.
  const std::tuple<const char*, unsigned, const char*> cases[] = {
      {"cat.png", 1, "cat_1.png"}, {"cat.png", 12, "cat_12.png"}, {"README", 2, "README_2"},
      {"a.b.jpg", 1, "a.b_1.jpg"}, {".hidden", 1, ".hidden_1"},
  };
  for (const auto& [name, n, expected] : cases) EXPECT_EQ(numbered_name(name, n).string(), expected);
}

TEST(MuralixRules, WmicAnswersGiveDrivesInTheirOrder) {
  const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
  // Rows are CSV of node, drive and volume name with "\r\r\n" endings; rows lacking a drive or the
  // volume column are dropped, fields are trimmed, only the text before an extra comma is kept and
  // an empty volume name leaves the label as the drive alone.
  const auto drives = parse_wmic_drives(
      "\r\r\nNode,DeviceID,VolumeName\r\r\nKIOSK,E:,PHOTOS\r\r\n\r\r\nKIOSK,F:,\r\r\nKIOSK,G:,KEY, 2024\r\r\n"
      "KIOSK,,NOID\r\r\nKIOSK,H:\r\r\n  KIOSK , I: , SPACED  \n");
  const std::vector<std::pair<std::string, std::string>> expected{
      {"E:" + sep, "PHOTOS (E:)"}, {"F:" + sep, "F:"}, {"G:" + sep, "KEY (G:)"}, {"I:" + sep, "SPACED (I:)"}};
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& d : drives) got.emplace_back(d.path, d.label);
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(parse_wmic_drives("\r\r\nNode,DeviceID,VolumeName\r\r\n\r\r\n").empty());
}

}  // namespace
