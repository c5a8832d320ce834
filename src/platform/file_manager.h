#pragma once
// Showing a file or folder in the desktop's file manager. Does not wait for the
// file manager. Any thread.
#include <string>

#include "base/result.h"

namespace tavlet::platform {

// Selects `path` in its folder when the file manager supports that (the
// FileManager1 D-Bus interface), else opens the folder (the file's folder for a
// file). Errors are the system's text for a launcher that cannot start.
Status reveal_in_file_manager(const std::string& absolute_path, bool is_file);

// "file://" address of an absolute path, every byte outside the unreserved set
// and '/' percent-encoded.
std::string file_uri(const std::string& absolute_path);

}  // namespace tavlet::platform
