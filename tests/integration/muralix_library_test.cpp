/*
 * Integration tests for the `muralix_*` commands that manage an image library under
 * `games_folder()/Import`. Each category is a folder, and each subfolder in it acts as a filter. A
 * `.defaults` folder holds the backup that restores read from. Each test lays out real files and
 * symbolic links, calls commands with arguments built by `call`, and compares results or `tree`
 * snapshots of folders. Many cases aim paths out of the library through `..`, separators or links,
 * and check that the folder under `outside()` is byte-identical afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <variant>

#include "invoke.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using Result = quorix::ordered_json;
using quorix::test::invoke;
using quorix::test::invoke_ok;

// Helpers shared by the library tests. `tree` is the main check that nothing outside the library
// changed.
class MuralixLibrary : public quorix::test::SandboxTest {
 protected:
  // The library root that categories live in. `.defaults` sits beside the categories inside it.
  fs::path import_dir() const { return games_folder() / "Import"; }
  fs::path stickers() const { return import_dir() / "stickers"; }
  // Lies under the sandbox root but outside the games folder. Tests use it as a target that must
  // never be written, created or deleted.
  fs::path outside() const { return root / "outside"; }

  // The error of a call that must fail.
  static std::string failure(const quorix::bridge::Result& r) { return r ? std::string("(succeeded)") : r.error(); }

  // Records a test failure when the call succeeds and then returns an empty string, so the
  // caller's comparison fails too.
  std::string error_of(const std::string& name, const json& args) {
    auto r = invoke(name, args);
    EXPECT_FALSE(r.has_value()) << name << " succeeded";
    return r ? std::string() : r.error();
  }

  // Builds the argument object for a category command. `gameId` and `folder` are set last and
  // replace any keys of the same name in `extra`.
  static json call(const char* folder, json extra = json::object()) {
    extra["gameId"] = "muralix";
    extra["folder"] = folder;
    return extra;
  }

  // Names of the listed content, sorted so the comparison does not depend on directory order. A
  // null `subfolder` lists the top level of the category.
  std::vector<std::string> listed_names(const char* folder, json subfolder = nullptr) {
    std::vector<std::string> names;
    for (const auto& item : invoke_ok("muralix_list_content", call(folder, {{"subfolder", subfolder}})))
      names.push_back(item["name"]);
    std::ranges::sort(names);
    return names;
  }

  // Every file under `dir` with its content, links as "-> target".
  static std::map<std::string, std::string> tree(const fs::path& dir) {
    // Keys are paths relative to `dir`. A directory maps to "/".
    std::map<std::string, std::string> files;
    // A missing folder gives an empty map instead of the iterator throwing.
    if (!fs::exists(dir)) return files;
    // The iterator does not follow directory links by default, so a link into `outside()` appears
    // as one entry and its contents are not walked.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
      const auto rel = fs::relative(it->path(), dir).string();
      // Checked before `is_regular_file`, which follows links, so a link to a file is recorded by
      // its target and not by the target's content.
      if (it->is_symlink()) {
        files[rel] = "-> " + fs::read_symlink(it->path()).string();
      } else if (it->is_regular_file()) {
        std::ifstream in(it->path(), std::ios::binary);
        files[rel] = std::string(std::istreambuf_iterator<char>(in), {});
      } else {
        files[rel] = "/";
      }
    }
    return files;
  }
};

// A category folder that does not exist yet lists as empty everywhere, and it has no defaults.
TEST_F(MuralixLibrary, AnAbsentCategoryListsAsEmptyAndAnUnknownOneIsRefusedByEveryCommand) {
  EXPECT_EQ(invoke_ok("muralix_list_content", call("stickers")), Result::array());
  EXPECT_EQ(invoke_ok("muralix_list_content", call("stickers", {{"subfolder", "animals"}})), Result::array());
  EXPECT_EQ(invoke_ok("muralix_list_subfolders", call("stickers")), Result::array());
  EXPECT_EQ(invoke_ok("muralix_list_sticker_filters", call("stickers")), Result::array());
  EXPECT_EQ(invoke_ok("muralix_has_defaults", call("stickers")), false);

  // The source file exists, so the import below can be refused only because of its folder.
  write(root / "a.png", "png");
  // Folder names that are refused: one climbing out with `..`, one differing from a category only
  // in case, and an empty one. Each error echoes the folder as given.
  const std::pair<const char*, json> calls[] = {
      {"muralix_list_content", call("../Import")},
      {"muralix_list_subfolders", call("Stickers")},
      {"muralix_list_sticker_filters", call("")},
      {"muralix_create_subfolder", call("../Import", {{"name", "x"}})},
      {"muralix_rename_subfolder", call("../Import", {{"oldName", "x"}, {"newName", "y"}})},
      {"muralix_delete_subfolder", call("../Import", {{"name", "x"}})},
      {"muralix_import_files", call("../Import", {{"sourcePaths", {(root / "a.png").string()}}})},
      {"muralix_delete_file", call("../Import", {{"filename", "a.png"}})},
      {"muralix_restore_defaults", call("../Import")},
  };
  for (const auto& [name, args] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error_of(name, args), "Invalid folder: " + args["folder"].get<std::string>());
  }
  // `muralix_has_defaults` answers false for an unknown folder instead of failing.
  EXPECT_EQ(invoke_ok("muralix_has_defaults", call("../Import")), false);
  // None of the refused calls created the games folder.
  EXPECT_FALSE(fs::exists(games_folder()));
}

TEST_F(MuralixLibrary, ListingShowsTopLevelImagesOnlyAndMarksThoseOfTheBackup) {
  // Only top-level files with an image extension are listed, and extensions match regardless of
  // case. The text file, the nested image and the link are left out.
  write(import_dir() / "backgrounds" / "sky.PNG", "12345");
  write(import_dir() / "backgrounds" / "sea.jpeg", "1");
  write(import_dir() / "backgrounds" / "notes.txt", "t");
  write(import_dir() / "backgrounds" / "deeper" / "x.png", "x");
  // A backup file named like the top-level image. It causes that image to be marked `is_default`.
  write(import_dir() / ".defaults" / "backgrounds" / "sky.PNG", "12345");
  write(root / "elsewhere.png", "e");
  fs::create_symlink(root / "elsewhere.png", import_dir() / "backgrounds" / "link.png");

  std::map<std::string, std::pair<std::uint64_t, bool>> seen;
  for (const auto& item : invoke_ok("muralix_list_content", call("backgrounds"))) {
    EXPECT_EQ(item["path"], (import_dir() / "backgrounds" / item["name"].get<std::string>()).string());
    // `size` is the byte count, so "12345" gives 5.
    seen[item["name"]] = {item["size"], item["is_default"]};
  }
  const std::map<std::string, std::pair<std::uint64_t, bool>> expected{{"sky.PNG", {5, true}},
                                                                       {"sea.jpeg", {1, false}}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(invoke_ok("muralix_has_defaults", call("backgrounds")), true);
  // A subfolder that climbs into another category is refused.
  EXPECT_EQ(error_of("muralix_list_content", call("backgrounds", {{"subfolder", "../stickers"}})), "Invalid subfolder");
}

TEST_F(MuralixLibrary, ImportsGetFreeNamesAndRefuseWhatIsNotAnImage) {
  write(root / "usb" / "cat.png", "cat");
  write(root / "usb" / "notes.txt", "text");
  write(root / "usb" / "README", "r");
  const auto cat = (root / "usb" / "cat.png").string();
  const auto notes = (root / "usb" / "notes.txt").string();
  const auto missing = (root / "usb" / "gone.png").string();
  auto import = [&](std::vector<std::string> paths) {
    return invoke("muralix_import_files", call("stickers", {{"sourcePaths", paths}, {"subfolder", "animals"}}));
  };

  // Importing the same file again picks the next free name: `cat`, `cat_1`, `cat_2`.
  for (const char* expected : {"cat.png", "cat_1.png", "cat_2.png"}) {
    auto r = import({cat});
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(std::get<Result>(*r), Result::array({expected}));
  }
  // When at least one source imports, the call succeeds and lists only the imported names. The
  // text file is skipped without an error.
  auto mixed = import({notes, cat});
  ASSERT_TRUE(mixed.has_value()) << mixed.error();
  EXPECT_EQ(std::get<Result>(*mixed), Result::array({"cat_3.png"}));
  EXPECT_EQ(failure(import({notes})), "Not an image: " + notes);
  // When nothing imports, each refusal is reported in input order, joined by "; ". A missing path
  // and a directory are both "Not a file".
  EXPECT_EQ(failure(import({missing, notes, (root / "usb").string()})),
            "Not a file: " + missing + "; Not an image: " + notes + "; Not a file: " + (root / "usb").string());
  // An empty source list succeeds with an empty result.
  EXPECT_EQ(std::get<Result>(*import({})), Result::array());
  EXPECT_EQ(listed_names("stickers", "animals"),
            (std::vector<std::string>{"cat.png", "cat_1.png", "cat_2.png", "cat_3.png"}));
  EXPECT_EQ(read(stickers() / "animals" / "cat_2.png"), "cat");
}

// A link at a name counts as taken, including a dangling one, so the import picks `cat_2.png`.
// Neither link's target is written or created.
TEST_F(MuralixLibrary, AnImportNeverWritesThroughALinkAtAFreeLookingName) {
  write(root / "usb" / "cat.png", "new");
  write(outside() / "target.png", "precious");
  fs::create_directories(stickers());
  fs::create_symlink(outside() / "target.png", stickers() / "cat.png");
  fs::create_symlink(outside() / "nothing-yet.png", stickers() / "cat_1.png");  // dangling

  EXPECT_EQ(
      invoke_ok("muralix_import_files", call("stickers", {{"sourcePaths", {(root / "usb" / "cat.png").string()}}})),
      Result::array({"cat_2.png"}));
  EXPECT_EQ(read(outside() / "target.png"), "precious");
  EXPECT_FALSE(fs::exists(outside() / "nothing-yet.png"));
  EXPECT_EQ(read(stickers() / "cat_2.png"), "new");
}

TEST_F(MuralixLibrary, FiltersAreCreatedCountedRenamedAndDeleted) {
  // Creating a filter returns null and makes an empty folder.
  for (const char* name : {"zebra", "Animals", "birds"})
    EXPECT_EQ(invoke_ok("muralix_create_subfolder", call("stickers", {{"name", name}})), nullptr);
  write(stickers() / "Animals" / "a.png", "a");
  write(stickers() / "Animals" / "b.GIF", "b");
  write(stickers() / "Animals" / "c.txt", "c");
  write(stickers() / "root.png", "r");
  fs::create_directories(stickers() / ".hidden");
  // Dot folders are not listed as filters.
  EXPECT_EQ(invoke_ok("muralix_list_subfolders", call("stickers")), Result::array({"Animals", "birds", "zebra"}));
  // Counts include only image files, so `Animals` holds 2: `a.png` and `b.GIF`, not `c.txt`.
  EXPECT_EQ(invoke_ok("muralix_list_sticker_filters", call("stickers")),
            Result::parse(R"([{"name":"Animals","count":2},{"name":"birds","count":0},{"name":"zebra","count":0}])"));

  struct Case {
    json args;
    std::string error;  // empty: succeeds
  };
  // The renames run in order. The first renames `birds`, so the second no longer finds it. The
  // later cases refuse a taken name, a leading dot, a `..` path and an empty old name.
  const Case renames[] = {
      {{{"oldName", "birds"}, {"newName", "Birds of prey"}}, ""},
      {{{"oldName", "birds"}, {"newName", "x"}}, "Filter not found: birds"},
      {{{"oldName", "zebra"}, {"newName", "Animals"}}, "A filter with this name already exists"},
      {{{"oldName", "zebra"}, {"newName", ".zebra"}}, "Invalid subfolder name"},
      {{{"oldName", "zebra"}, {"newName", "../zebra"}}, "Invalid subfolder name"},
      {{{"oldName", ""}, {"newName", "z"}}, "Invalid subfolder name"},
  };
  for (const auto& c : renames) {
    SCOPED_TRACE(c.args.dump());
    auto r = invoke("muralix_rename_subfolder", call("stickers", c.args));
    EXPECT_EQ(r.has_value() ? "" : r.error(), c.error);
  }
  // Deleting a filter removes its folder and files but leaves the category's own top-level images.
  EXPECT_EQ(invoke_ok("muralix_delete_subfolder", call("stickers", {{"name", "Animals"}})), nullptr);
  EXPECT_EQ(invoke_ok("muralix_list_subfolders", call("stickers")), Result::array({"Birds of prey", "zebra"}));
  EXPECT_TRUE(fs::exists(stickers() / "root.png"));
  EXPECT_TRUE(
      error_of("muralix_delete_subfolder", call("stickers", {{"name", "Animals"}})).starts_with("Filter not found: "));
  // A name containing a separator is refused on creation too.
  EXPECT_EQ(error_of("muralix_create_subfolder", call("stickers", {{"name", "a/b"}})), "Invalid subfolder name");
}

// Each call aims out of the library; none may touch anything outside it.
TEST_F(MuralixLibrary, DeletionsAndFilterOperationsNeverLeaveTheLibrary) {
  write(outside() / "keep.png", "keep");
  write(outside() / "sub" / "deep.png", "deep");
  write(stickers() / "real" / "mine.png", "mine");
  // `escape.png` links to a file outside. `portal` links to the whole outside folder, and
  // `real/back` does the same from inside a filter.
  fs::create_symlink(outside() / "keep.png", stickers() / "escape.png");
  fs::create_directory_symlink(outside(), stickers() / "portal");
  fs::create_directory_symlink(outside(), stickers() / "real" / "back");
  // Snapshot taken once and compared after every case, so any case touching the outside folder
  // fails at that case.
  const auto outside_before = tree(outside());

  struct Case {
    const char* command;
    json args;
    std::string error;
  };
  // Filenames with either separator or equal to `..` are refused by name. Names that resolve
  // through a link to outside the library are refused as traversal. A missing file is reported
  // with its name.
  const Case cases[] = {
      {"muralix_delete_file", {{"filename", "../real/mine.png"}}, "Invalid filename"},
      {"muralix_delete_file", {{"filename", "real/mine.png"}}, "Invalid filename"},
      {"muralix_delete_file", {{"filename", "real\\mine.png"}}, "Invalid filename"},
      {"muralix_delete_file", {{"filename", ".."}}, "Invalid filename"},
      {"muralix_delete_file", {{"filename", "mine.png"}, {"subfolder", "../stickers/real"}}, "Invalid subfolder"},
      {"muralix_delete_file", {{"filename", "escape.png"}}, "Path traversal detected"},
      {"muralix_delete_file", {{"filename", "keep.png"}, {"subfolder", "portal"}}, "Path traversal detected"},
      {"muralix_delete_file", {{"filename", "sub"}, {"subfolder", "portal"}}, "Path traversal detected"},
      {"muralix_delete_file", {{"filename", "missing.png"}}, "File not found: missing.png"},
      {"muralix_delete_subfolder", {{"name", "portal"}}, "Path traversal detected"},
      {"muralix_delete_subfolder", {{"name", ".."}}, "Invalid subfolder name"},
      {"muralix_delete_subfolder", {{"name", "real/back"}}, "Invalid subfolder name"},
      {"muralix_import_files",
       {{"sourcePaths", {(outside() / "keep.png").string()}}, {"subfolder", "portal"}},
       "Path traversal detected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    EXPECT_EQ(error_of(c.command, call("stickers", c.args)), c.error);
    EXPECT_EQ(tree(outside()), outside_before);
  }
  EXPECT_EQ(read(stickers() / "real" / "mine.png"), "mine");

  // A filter holding a link to the outside goes with its link, never with what it leads to.
  EXPECT_EQ(invoke_ok("muralix_delete_subfolder", call("stickers", {{"name", "real"}})), nullptr);
  // `symlink_status` makes a leftover dangling link count as still existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(stickers() / "real")));
  EXPECT_EQ(tree(outside()), outside_before);

  // A plain folder whose name starts like the `portal` link still allows normal deletion.
  write(stickers() / "portal-free" / "gone.png", "g");
  EXPECT_EQ(
      invoke_ok("muralix_delete_file", call("stickers", {{"filename", "gone.png"}, {"subfolder", "portal-free"}})),
      nullptr);
  EXPECT_FALSE(fs::exists(stickers() / "portal-free" / "gone.png"));
}

TEST_F(MuralixLibrary, DefaultsAreBackedUpOnceAndRestoredBesideFiltersAndOtherFiles) {
  const auto backgrounds = import_dir() / "backgrounds";
  write(backgrounds / "sky.png", "sky");
  write(backgrounds / "sea.JPG", "sea");
  write(backgrounds / "readme.txt", "readme");
  write(stickers() / "star.png", "star");
  write(games_folder() / "Export" / "save" / "drawing.png", "drawing");
  // The first init copies the image files of each Import category, plus those of `Export/save` as
  // a `save` entry. `readme.txt` is not copied.
  EXPECT_EQ(invoke_ok("muralix_init_defaults", {{"gameId", "muralix"}}), nullptr);
  const auto backup = import_dir() / ".defaults";
  const std::map<std::string, std::string> backed_up{{"backgrounds", "/"},
                                                     {"backgrounds/sea.JPG", "sea"},
                                                     {"backgrounds/sky.png", "sky"},
                                                     {"save", "/"},
                                                     {"save/drawing.png", "drawing"},
                                                     {"stickers", "/"},
                                                     {"stickers/star.png", "star"}};
  EXPECT_EQ(tree(backup), backed_up);

  // The operator's changes: new images, a filter, a changed default, a lost default.
  write(backgrounds / "sky.png", "scribbled");
  fs::remove(backgrounds / "sea.JPG");
  write(backgrounds / "mine.webp", "mine");
  write(backgrounds / "filter" / "kept.png", "kept");
  write(stickers() / "new.png", "new");
  EXPECT_EQ(invoke_ok("muralix_init_defaults", {{"gameId", "muralix"}}), nullptr);
  EXPECT_EQ(tree(backup), backed_up) << "an existing backup is never refreshed";

  // Restoring one category puts back the backed-up images and removes the image not in the backup
  // (`mine.webp`). It leaves the filter folder and the non-image file in place.
  EXPECT_EQ(invoke_ok("muralix_restore_defaults", call("backgrounds")), nullptr);
  const std::map<std::string, std::string> restored{
      {"filter", "/"}, {"filter/kept.png", "kept"}, {"readme.txt", "readme"}, {"sea.JPG", "sea"}, {"sky.png", "sky"}};
  EXPECT_EQ(tree(backgrounds), restored);
  EXPECT_EQ(listed_names("stickers"), (std::vector<std::string>{"new.png", "star.png"})) << "other categories stay";

  // The `save` category is restored into `Export/save` even after that whole folder was removed.
  fs::remove_all(games_folder() / "Export" / "save");
  EXPECT_EQ(invoke_ok("muralix_restore_defaults", call("save")), nullptr);
  EXPECT_EQ(read(games_folder() / "Export" / "save" / "drawing.png"), "drawing");
  // A category with nothing in the backup is refused.
  EXPECT_EQ(error_of("muralix_restore_defaults", call("banners")), "No defaults backup found");
}

// The default's name is replaced by a link to an outside file. The restore must put a regular file
// in its place, leaving the target alone.
TEST_F(MuralixLibrary, ARestoreReplacesALinkAtADefaultsNameInsteadOfWritingThroughIt) {
  write(import_dir() / "banners" / "logo.png", "logo");
  EXPECT_EQ(invoke_ok("muralix_init_defaults", {{"gameId", "muralix"}}), nullptr);
  write(outside() / "victim.txt", "precious");
  fs::remove(import_dir() / "banners" / "logo.png");
  fs::create_symlink(outside() / "victim.txt", import_dir() / "banners" / "logo.png");
  EXPECT_EQ(invoke_ok("muralix_restore_defaults", call("banners")), nullptr);
  EXPECT_EQ(read(outside() / "victim.txt"), "precious");
  EXPECT_FALSE(fs::is_symlink(import_dir() / "banners" / "logo.png"));
  EXPECT_EQ(read(import_dir() / "banners" / "logo.png"), "logo");
}

TEST_F(MuralixLibrary, ImageBytesComeBackRawAndOnlyFromPlainImageFiles) {
  // Bytes including NUL and 0xff, with an explicit length of 11 so the embedded NUL is kept. They
  // must come back unchanged as raw bytes, not as JSON.
  const std::string png("\x89PNG\r\n\x1a\n\0\x01\xff", 11);
  write(root / "usb" / "pic.PNG", png);
  write(root / "secret.txt", "secret");
  fs::create_symlink(root / "secret.txt", root / "usb" / "secret.png");
  fs::create_directories(root / "usb" / "folder.png");

  auto r = invoke("muralix_read_image_bytes", {{"path", (root / "usb" / "pic.PNG").string()}});
  ASSERT_TRUE(r.has_value()) << r.error();
  const auto& bytes = std::get<quorix::bridge::RawBytes>(*r).bytes;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), png);

  // A non-image extension is refused by name. The other refusals carry the system error text: a
  // missing file, a link with an image name that is refused instead of followed, and a directory
  // with an image name.
  const std::pair<fs::path, std::string> refused[] = {
      {root / "secret.txt", "Not an image file"},
      {root / "usb" / "missing.png", "Cannot read file: No such file or directory"},
      {root / "usb" / "secret.png", "Cannot read file: Too many levels of symbolic links"},
      {root / "usb" / "folder.png", "Cannot read file: Is a directory"},
  };
  for (const auto& [path, error] : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(error_of("muralix_read_image_bytes", {{"path", path.string()}}), error);
  }
}

TEST_F(MuralixLibrary, TheCameraFolderIsReadFromTheApplicationSettings) {
  struct Case {
    // Each case writes a settings file, or none, and expects either the path or an error message.
    const char* settings;  // nullptr: no file
    std::string result;    // the path, or the error
    bool ok;
  };
  // Only a string under `CameraPicturesPath._value` is accepted, and an empty string is a valid
  // result. A number, a bare string, a top-level array or a missing key all give the same error.
  const Case cases[] = {
      {nullptr, "GlobalSettings.json introuvable", false},
      {R"({"CameraPicturesPath": {"_value": "D:/Muralix/Camera"}})", "D:/Muralix/Camera", true},
      {R"({"CameraPicturesPath": {"_value": ""}})", "", true},
      {R"({"CameraPicturesPath": {"_value": 3}})", "CameraPicturesPath introuvable", false},
      {R"({"CameraPicturesPath": "D:/x"})", "CameraPicturesPath introuvable", false},
      {R"([1, 2])", "CameraPicturesPath introuvable", false},
      {R"({"Other": 1})", "CameraPicturesPath introuvable", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings ? c.settings : "no file");
    // Removing a missing file does not throw, so each case starts with no settings file.
    fs::remove(games_folder() / "GlobalSettings.json");
    if (c.settings) write(games_folder() / "GlobalSettings.json", c.settings);
    auto r = invoke("muralix_read_camera_path", json::object());
    ASSERT_EQ(r.has_value(), c.ok);
    EXPECT_EQ(c.ok ? std::get<Result>(*r).get<std::string>() : r.error(), c.result);
  }
  // Text that is not JSON fails with a parse error prefix, unlike the well-formed cases above.
  write(games_folder() / "GlobalSettings.json", "{ broken");
  EXPECT_TRUE(error_of("muralix_read_camera_path", json::object()).starts_with("Parse GlobalSettings.json : "));
}

}  // namespace
