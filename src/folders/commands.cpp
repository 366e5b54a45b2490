/*
 * Registers both folder operations on the bridge table as synchronous commands, each taking one
 * string argument named path.
 */
#include "folders/commands.hpp"

#include "folders/folders.hpp"

namespace quorix::folders {

void register_commands(bridge::Table& t) {
  t.sync("check_folder_exists", bridge::args<std::string>("path"), check_folder_exists);
  t.sync("remove_directory", bridge::args<std::string>("path"), remove_directory);
}

}  // namespace quorix::folders
