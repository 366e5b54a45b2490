#pragma once
// DNP's hot-folder print program prints the photos that land in the save folder; the
// launcher only keeps it running.

namespace quorix::camera {

// Starts HotFolderPrint.exe, detached, unless it runs already: the installed copy named by
// the uninstall registry, else the first existing copy in DNP's usual folders. Nothing
// happens when there is none.
void start_hot_folder_print();

}  // namespace quorix::camera
