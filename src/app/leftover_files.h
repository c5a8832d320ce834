#pragma once
// What work cut short (a kill, a crash, a power cut) leaves under names of
// its own in the projects folder, the storage folders and their session
// folders: the temporary files of joins, exports, thumbnails, document and
// manifest saves (platform/atomic_file.h), a mixed video being written
// (muxed_screen.mp4.part) and a join's concat lists. Nothing of the program
// can still be writing them at start-up: the single-instance lock is ours and
// no work has begun. So they go then, whatever their age.
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace tavlet::app {

// Whether `name` is one of those leftovers. A name of the generic temporary
// patterns counts only when the file it stood for is one of the program's
// own (a session file, a project document, a concat list); the program's own
// reserved prefix always counts.
bool is_leftover_file_name(std::string_view name);

// Removes the leftovers in `folder` and in the folders directly inside it:
// regular files only, never through a link (a linked folder inside is not
// entered; `folder` itself may be one).
// Returns how many went.
size_t remove_leftover_files(const std::filesystem::path& folder);

// The same for the projects folder and every remembered storage folder.
// Start-up only, before any work can start.
void remove_leftover_files_at_startup();

}  // namespace tavlet::app
