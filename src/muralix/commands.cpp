/*
 * Registers the Muralix library, defaults, camera and USB commands on a bridge table, each under a
 * command name with the argument names the page sends. Most handlers are lambdas that drop the
 * unused game id and forward the rest to the library, defaults, media or usb functions. Vector
 * results go through as_json, which turns each record into JSON with its own to_json and passes an
 * error through unchanged. Image bytes are returned raw rather than as JSON.
 */
#include "muralix/commands.hpp"

#include "muralix/defaults.hpp"
#include "muralix/library.hpp"
#include "muralix/media.hpp"
#include "muralix/usb.hpp"

namespace quorix::muralix {

namespace {

using bridge::args;
using Opt = std::optional<std::string>;
using Str = std::string;
using Strs = std::vector<std::string>;

// Records as JSON arrays, each element through its own to_json.
template <class T>
std::expected<ordered_json, std::string> as_json(std::expected<std::vector<T>, std::string> result) {
  // An error from the listing becomes the command's error as it is, so the page sees the listing's
  // own text.
  if (!result) return std::unexpected(std::move(result.error()));
  ordered_json out = ordered_json::array();
  // The to_json overload is chosen by T, e.g. ContentItem, FilterItem or a USB record.
  for (const auto& item : *result) out.push_back(to_json(item));
  return out;
}

}  // namespace

// Every library command takes the game id of Muralix; the library being one per machine, it is not used.
void register_commands(bridge::Table& t) {
  // The lambda's first, unnamed parameter receives gameId and is ignored.
  t.sync("muralix_list_content", args<Str, Str, Opt>("gameId", "folder", "subfolder"),
         [](const Str&, const Str& folder, const Opt& sub) { return as_json(list_content(folder, sub)); });
  t.sync("muralix_list_path_content", args<Str>("path"),
         [](const Str& path) { return as_json(list_path_content(path)); });
  // Takes no arguments and passes read_camera_path itself as the handler.
  t.sync("muralix_read_camera_path", bridge::no_args(), read_camera_path);
  t.sync("muralix_read_image_bytes", args<Str>("path"),
         [](const Str& path) -> std::expected<bridge::RawBytes, std::string> {
           // The bytes are wrapped in bridge::RawBytes instead of being put into JSON; a read
           // error passes through as text.
           auto bytes = read_image_bytes(path);
           if (!bytes) return std::unexpected(std::move(bytes.error()));
           return bridge::RawBytes{std::move(*bytes)};
         });
  // Here sourcePaths comes before gameId, so the unnamed parameter is the second one, not the
  // first.
  t.sync("muralix_import_files", args<Strs, Str, Str, Opt>("sourcePaths", "gameId", "folder", "subfolder"),
         [](const Strs& paths, const Str&, const Str& folder, const Opt& sub) {
           return import_files(paths, folder, sub);
         });
  t.sync("muralix_delete_file", args<Str, Str, Str, Opt>("gameId", "folder", "filename", "subfolder"),
         [](const Str&, const Str& folder, const Str& filename, const Opt& sub) {
           return delete_file(folder, filename, sub);
         });
  // Takes no game id: the camera photo's folder and filename are handed straight to
  // delete_camera_photo.
  t.sync("muralix_delete_camera_photo", args<Str, Str>("folder", "filename"), delete_camera_photo);
  t.sync("muralix_list_subfolders", args<Str, Str>("gameId", "folder"),
         [](const Str&, const Str& folder) { return list_subfolders(folder); });
  t.sync("muralix_create_subfolder", args<Str, Str, Str>("gameId", "folder", "name"),
         [](const Str&, const Str& folder, const Str& name) { return create_subfolder(folder, name); });
  t.sync(
      "muralix_rename_subfolder", args<Str, Str, Str, Str>("gameId", "folder", "oldName", "newName"),
      [](const Str&, const Str& folder, const Str& from, const Str& to) { return rename_subfolder(folder, from, to); });
  t.sync("muralix_delete_subfolder", args<Str, Str, Str>("gameId", "folder", "name"),
         [](const Str&, const Str& folder, const Str& name) { return delete_subfolder(folder, name); });
  t.sync("muralix_list_sticker_filters", args<Str, Str>("gameId", "folder"),
         [](const Str&, const Str& folder) { return as_json(list_sticker_filters(folder)); });
  t.sync("muralix_init_defaults", args<Str>("gameId"), [](const Str&) { return init_defaults(); });
  t.sync("muralix_has_defaults", args<Str, Str>("gameId", "folder"),
         [](const Str&, const Str& folder) { return has_defaults(folder); });
  t.sync("muralix_restore_defaults", args<Str, Str>("gameId", "folder"),
         [](const Str&, const Str& folder) { return restore_defaults(folder); });
  // The only command here registered with async; its drive list is returned as a JSON array.
  t.async("muralix_list_usb_drives", bridge::no_args(), [] { return as_json(list_usb_drives()); });
  t.sync("muralix_list_usb_images", args<Str>("drivePath"),
         [](const Str& drive) { return as_json(list_usb_images(drive)); });
  t.sync("muralix_export_to_usb", args<Strs, Str>("paths", "drivePath"), export_to_usb);
}

}  // namespace quorix::muralix
