// A link or junction among the library's own folders (Import, Export, a category, the
// defaults backup) leads out of the library: every command refuses it and the folder it
// leads to keeps every file. The camera's photos are deleted where they were listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "invoke.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;
using quorix::test::invoke_ok;

class MuralixLinks : public quorix::test::SandboxTest {
 protected:
  fs::path victim() const { return root / "victim"; }

  std::string error_of(const std::string& name, const json& args) {
    auto r = invoke(name, args);
    return r ? std::string("(succeeded)") : r.error();
  }

  // Every entry under `dir`, with the content of each file.
  static std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
      const auto rel = fs::relative(it->path(), dir).string();
      if (it->is_symlink())
        files[rel] = "-> " + fs::read_symlink(it->path()).string();
      else if (it->is_regular_file())
        files[rel] = "file";
      else
        files[rel] = "/";
    }
    return files;
  }

  // The folder a guest links to: family photos and notes, a sub-folder, and the same
  // again under each category name, as if the link were one level higher.
  void plant_victim() {
    for (const char* dir : {"", "stickers", "save", "defaults/stickers"}) {
      write(victim() / dir / "family.png", "family");
      write(victim() / dir / "holiday.jpg", "holiday");
      write(victim() / dir / "notes.txt", "notes");
      write(victim() / dir / "sub" / "deep.png", "deep");
    }
  }
};

TEST_F(MuralixLinks, EveryCommandRefusesALinkedLibraryFolderAndLeavesItsTargetWhole) {
  write(root / "usb" / "new.png", "new");
  struct Case {
    const char* link;    // under the games folder
    const char* target;  // under the victim folder
    const char* folder;  // the category the commands name
  };
  const Case links[] = {
      {"Import/stickers", "", "stickers"},
      {"Import/backgrounds", "", "backgrounds"},
      {"Import", "", "stickers"},
      {"Export", "", "save"},
      {"Export/save", "", "save"},
      {"Import/.defaults", "defaults", "stickers"},
      {"Import/stickers/sub", "sub", "stickers"},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.link);
    fs::remove_all(games_folder());
    fs::remove_all(victim());
    plant_victim();
    // A real backup and real categories beside the link, so that only the link stops a command.
    write(games_folder() / "Import" / ".defaults" / link.folder / "default.png", "default");
    fs::create_directories(games_folder() / "Import" / link.folder);
    fs::create_directories(games_folder() / "Export");
    const auto at = games_folder() / link.link;
    fs::remove_all(at);
    fs::create_directory_symlink(victim() / link.target, at);
    const auto before = tree(victim());

    const bool in_filter = std::string_view(link.link).ends_with("/sub");
    const bool in_backup = std::string_view(link.link).ends_with(".defaults");
    const json game = {{"gameId", "muralix"}, {"folder", link.folder}};
    auto with = [&](json extra) {
      extra.update(game);
      return extra;
    };
    std::vector<std::pair<const char*, json>> calls{{"muralix_restore_defaults", game},
                                                    {"muralix_init_defaults", {{"gameId", "muralix"}}}};
    if (in_filter) {
      calls.push_back({"muralix_delete_file", with({{"filename", "family.png"}, {"subfolder", "sub"}})});
      calls.push_back({"muralix_delete_subfolder", with({{"name", "sub"}})});
      calls.push_back({"muralix_list_content", with({{"subfolder", "sub"}})});
      calls.push_back({"muralix_import_files",
                       with({{"sourcePaths", {(root / "usb" / "new.png").string()}}, {"subfolder", "sub"}})});
      calls.erase(calls.begin(), calls.begin() + 2);  // the category itself is real
    } else if (!in_backup) {
      calls.push_back({"muralix_delete_file", with({{"filename", "family.png"}})});
      calls.push_back({"muralix_delete_file", with({{"filename", "deep.png"}, {"subfolder", "sub"}})});
      calls.push_back({"muralix_delete_subfolder", with({{"name", "sub"}})});
      calls.push_back({"muralix_rename_subfolder", with({{"oldName", "sub"}, {"newName", "renamed"}})});
      calls.push_back({"muralix_create_subfolder", with({{"name", "fresh"}})});
      calls.push_back({"muralix_import_files", with({{"sourcePaths", {(root / "usb" / "new.png").string()}}})});
      calls.push_back({"muralix_list_content", game});
      calls.push_back({"muralix_list_subfolders", game});
      calls.push_back({"muralix_list_sticker_filters", game});
    }
    for (const auto& [command, args] : calls) {
      SCOPED_TRACE(command);
      // A category without a backup yet, so that the backup would be made now.
      if (std::string_view(command) == "muralix_init_defaults") {
        if (in_backup)
          write(games_folder() / "Import" / "backgrounds" / "a.png", "a");
        else
          fs::remove_all(games_folder() / "Import" / ".defaults" / link.folder);
      }
      EXPECT_EQ(error_of(command, args), "Path traversal detected");
      EXPECT_EQ(tree(victim()), before);
    }
    if (in_backup) {
      EXPECT_EQ(invoke_ok("muralix_has_defaults", game), false);
    }
  }
}

TEST_F(MuralixLinks, PhotosAreDeletedInTheCameraFolderTheyWereListedFrom) {
  const auto camera = root / "camera";
  const auto library_photo = games_folder() / "Import" / "photo" / "shot.jpg";
  write(camera / "shot.jpg", "camera shot");
  write(camera / "notes.txt", "notes");
  write(library_photo, "library shot");
  write(victim() / "family.png", "family");
  fs::create_symlink(victim() / "family.png", camera / "family.png");
  write(games_folder() / "GlobalSettings.json", json{{"CameraPicturesPath", {{"_value", camera.string()}}}}.dump());

  struct Case {
    std::string folder;
    const char* filename;
    std::string error;
  };
  const Case refused[] = {
      {(root / "elsewhere").string(), "shot.jpg", "Not the camera folder: " + (root / "elsewhere").string()},
      {camera.string(), "../camera/shot.jpg", "Invalid filename"},
      {camera.string(), "notes.txt", "Not an image file"},
      {camera.string(), "family.png", "Path traversal detected"},
      {camera.string(), "gone.jpg", "File not found: gone.jpg"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.filename);
    EXPECT_EQ(error_of("muralix_delete_camera_photo", {{"folder", c.folder}, {"filename", c.filename}}), c.error);
  }
  EXPECT_EQ(read(victim() / "family.png"), "family");
  EXPECT_EQ(read(camera / "shot.jpg"), "camera shot");

  EXPECT_EQ(invoke_ok("muralix_delete_camera_photo", {{"folder", camera.string()}, {"filename", "shot.jpg"}}), nullptr);
  EXPECT_FALSE(fs::exists(camera / "shot.jpg"));
  EXPECT_EQ(read(library_photo), "library shot");
}

}  // namespace
