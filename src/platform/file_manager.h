#pragma once
// Showing a file or folder in the desktop's file manager. Does not wait for the
// file manager. Any thread.
#include <string>
#include <vector>

#include "base/result.h"

namespace tavlet::platform {

// A file: selected in its folder. A folder: opened itself (not selected in its
// parent). Through the FileManager1 D-Bus interface when the desktop has one,
// else by opening the folder (the file's folder for a file). Errors are the
// system's text for a launcher that cannot start.
Status reveal_in_file_manager(const std::string& absolute_path, bool is_file);

// The dbus-send arguments of that request: ShowItems for a file, ShowFolders
// for a folder.
std::vector<std::string> file_manager_dbus_args(const std::string& absolute_path, bool is_file);

// "file://" address of an absolute path, every byte outside the unreserved set
// and '/' percent-encoded.
std::string file_uri(const std::string& absolute_path);

}  // namespace tavlet::platform
