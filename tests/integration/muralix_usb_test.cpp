/*
 * Exercises the Muralix USB commands through invoke: listing drives from wmic output read from the
 * file named by QUORIX_SIM_USB_DRIVES, walking a drive for images within a depth limit, and
 * exporting library files into a "Muralix Exports" folder on the drive. The fixture maps a drive
 * letter to a folder under the sandbox root. Its helpers either return a failing call's error or
 * list a drive's images as sorted paths relative to the drive. Each test lays out its files first,
 * then checks both the returned values and what is left on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <variant>

#include "invoke.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using Result = quorix::ordered_json;
using quorix::test::invoke;
using quorix::test::invoke_ok;

class MuralixUsb : public quorix::test::SandboxTest {
 protected:
  // A folder standing in for a drive letter, as the wmic stand-in reports it.
  fs::path drive() const { return root / "E:"; }
  // Every export lands here; the tests read back each copied file by name.
  fs::path exports() const { return drive() / "Muralix Exports"; }

  // The error of a call that must fail.
  static std::string failure(const quorix::bridge::Result& r) { return r ? std::string("(succeeded)") : r.error(); }

  // Unlike failure, this marks the test failed when the call succeeds and then returns an empty
  // string, so the error comparison that follows fails too.
  std::string error_of(const std::string& name, const json& args) {
    auto r = invoke(name, args);
    EXPECT_FALSE(r.has_value()) << name << " succeeded";
    return r ? std::string() : r.error();
  }

  // Paths are made relative to `where` and sorted, so comparisons don't depend on walk order;
  // every item must also report is_default false.
  std::vector<std::string> listed(const fs::path& where) {
    std::vector<std::string> names;
    for (const auto& item : invoke_ok("muralix_list_usb_images", {{"drivePath", where.string()}})) {
      EXPECT_EQ(item["is_default"], false);
      names.push_back(fs::relative(item["path"].get<std::string>(), where).string());
    }
    std::ranges::sort(names);
    return names;
  }
};

TEST_F(MuralixUsb, DrivesComeFromWmicWithTheirLabels) {
  // Each line is a path and a label split by a tab: E has a label, F has an empty one, the third
  // line has neither, and G's label holds a comma.
  write(root / "drives", std::string("/media/E:\tPHOTOS\n/media/F:\t\n\t\n/media/G:\tKEY, 2024\n"));
  env.set("QUORIX_SIM_USB_DRIVES", (root / "drives").string());
  // A trailing slash is added to each path, a label is cut before its comma and shown with the
  // path in parentheses, an empty label leaves just the path, and the line with no path gives no
  // drive.
  EXPECT_EQ(invoke_ok("muralix_list_usb_drives"), Result::parse(R"json([
      {"path": "/media/E:/", "label": "PHOTOS (/media/E:)"
},
      {"path": "/media/F:/", "label": "/media/F:"},
      {"path": "/media/G:/", "label": "KEY (/media/G:)"}])json"));

  env.set("QUORIX_SIM_USB_DRIVES", (root / "none").string());
  EXPECT_EQ(invoke_ok("muralix_list_usb_drives"), Result::array()) << "the column names are not a drive";

  // With no tools allowed, wmic cannot be run, and the command fails with that error prefixed.
  use_only_tools({});
  EXPECT_TRUE(error_of("muralix_list_usb_drives", json::object()).starts_with("Failed to run wmic: "));
}

TEST_F(MuralixUsb, TheImageWalkStopsFourFoldersDownAndSkipsHiddenSystemFoldersAndLinks) {
  // Two bytes long, so its reported size below is 2; the upper-case extension must still count as
  // an image.
  write(drive() / "root.JPG", "12");
  // Four folders down is still walked, while five.png one level deeper is not.
  write(drive() / "a" / "b" / "c" / "d" / "four.png", "4");
  write(drive() / "a" / "b" / "c" / "d" / "e" / "five.png", "5");
  write(drive() / "$RECYCLE.BIN" / "trash.png", "t");
  write(drive() / ".Trashes" / "trash.png", "t");
  write(drive() / "a" / ".cache" / "thumb.png", "t");
  write(drive() / "a" / "notes.txt", "n");
  write(drive() / "a" / "x.tga", "x");
  write(root / "host" / "private.png", "p");
  fs::create_directory_symlink(root / "host", drive() / "a" / "linked");
  fs::create_symlink(root / "host" / "private.png", drive() / "a" / "linked.png");

  // Only three remain: five.png is too deep, $RECYCLE.BIN, .Trashes and .cache are skipped,
  // notes.txt is no image, and neither link is followed; .tga counts as an image.
  EXPECT_EQ(listed(drive()), (std::vector<std::string>{"a/b/c/d/four.png", "a/x.tga", "root.JPG"}));
  const auto items = invoke_ok("muralix_list_usb_images", {{"drivePath", drive().string()}});
  const auto root_item = std::ranges::find(items, "root.JPG", [](const auto& i) { return i["name"]; });
  ASSERT_NE(root_item, items.end());
  EXPECT_EQ((*root_item)["size"], 2);
  EXPECT_EQ(error_of("muralix_list_usb_images", {{"drivePath", (root / "Z:").string()}}),
            "Drive not found: " + (root / "Z:").string());
}

TEST_F(MuralixUsb, ExportsTakeFreeNamesReportEachFailureAndLoseNothing) {
  write(root / "lib" / "photo.png", "new photo");
  write(root / "lib" / "notes.txt", "notes");
  write(root / "lib" / "other.jpg", "other");
  // An earlier export with the same name, so the new copy must take a free name instead of
  // replacing it.
  write(exports() / "photo.png", "earlier photo");
  const auto photo = (root / "lib" / "photo.png").string();
  const auto notes = (root / "lib" / "notes.txt").string();
  const auto other = (root / "lib" / "other.jpg").string();
  const auto gone = (root / "lib" / "gone.png").string();
  auto export_files = [&](std::vector<std::string> paths) {
    return invoke("muralix_export_to_usb", {{"paths", paths}, {"drivePath", drive().string()}});
  };

  // gone.png does not exist; it is left out of the result without failing the call. The result
  // gives the source names, while the new photo.png is written as photo_1.png.
  auto r = export_files({photo, gone, notes});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(std::get<Result>(*r), Result::array({"photo.png", "notes.txt"}));
  EXPECT_EQ(read(exports() / "photo.png"), "earlier photo");
  EXPECT_EQ(read(exports() / "photo_1.png"), "new photo");
  EXPECT_EQ(read(exports() / "notes.txt"), "notes");

  // When every path fails, the call fails with all errors joined by "; " in input order; a folder
  // counts as not a file.
  EXPECT_EQ(failure(export_files({gone, (root / "lib").string()})),
            "Not a file: " + gone + "; Not a file: " + (root / "lib").string());
  // An empty list succeeds with an empty array.
  EXPECT_EQ(std::get<Result>(*export_files({})), Result::array());

  // A copy that fails while reading (this process's memory file answers its first read with
  // an I/O error): the others land, the half-made copy is removed, nothing is replaced.
  const auto before = std::distance(fs::directory_iterator(exports()), fs::directory_iterator());
  auto partial = export_files({"/proc/self/mem", other});
  ASSERT_TRUE(partial.has_value()) << partial.error();
  EXPECT_EQ(std::get<Result>(*partial), Result::array({"other.jpg"}));
  EXPECT_FALSE(fs::exists(exports() / "mem"));
  // Exactly one new entry, other.jpg, shows that the broken copy of mem was removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(exports()), fs::directory_iterator()), before + 1);
  // When the failed copy is the only path, its error becomes the call's error.
  EXPECT_EQ(failure(export_files({"/proc/self/mem"})), "Cannot copy mem: Input/output error");
  EXPECT_EQ(read(exports() / "photo.png"), "earlier photo");
  EXPECT_EQ(error_of("muralix_export_to_usb", {{"paths", {other}}, {"drivePath", (root / "Z:").string()}}),
            "Drive not found: " + (root / "Z:").string());
}

TEST_F(MuralixUsb, AnExportFolderThatIsALinkIsRefused) {
  write(root / "lib" / "photo.png", "p");
  fs::create_directories(drive());
  fs::create_directories(root / "host");
  // The export folder already exists as a link to a host folder; the command refuses to create it,
  // and nothing is written through the link.
  fs::create_directory_symlink(root / "host", exports());
  const auto error = error_of("muralix_export_to_usb",
                              {{"paths", {(root / "lib" / "photo.png").string()}}, {"drivePath", drive().string()}});
  EXPECT_EQ(error, "Cannot create export folder: Not a directory");
  EXPECT_TRUE(fs::is_empty(root / "host"));
}

}  // namespace
