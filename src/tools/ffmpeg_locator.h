#pragma once
// Where the ffmpeg and ffprobe programs come from. The locators search on every
// call (no cache), so a copy extract_binaries just made is found by the next call.
// Messages go to standard output tagged "[bin_finder]". Any thread.
#include <optional>
#include <string>

#include "base/result.h"

namespace tavlet::tools {

// The folders the candidates are built from; a missing one skips its candidates.
struct ToolFolders {
  std::optional<std::string> local_data_dir;  // only once the app handle is stored
  std::optional<std::string> exe_dir;         // folder of the running executable
  std::optional<std::string> resource_dir;    // the application's resource folder
};

// The folders of this process: the local data folder (when the setup step has
// stored the app handle), the executable's folder from /proc/self/exe, and the
// resource folder, which is the executable's folder.
ToolFolders current_tool_folders();

// First present of: local data/ffmpeg, E/ffmpeg, E/resources/ffmpeg, P/ffmpeg,
// P/resources/ffmpeg (E the executable's folder, P its parent). Else prints a
// warning and returns "ffmpeg", which the child-process layer looks up in PATH.
std::string find_ffmpeg();
std::string find_ffmpeg_in(const ToolFolders& folders);

// The same for ffprobe, except that P/ffprobe is not a candidate and nothing is
// printed when the search falls back to "ffprobe".
std::string find_ffprobe();
std::string find_ffprobe_in(const ToolFolders& folders);

// Copies ffmpeg and ffprobe from the installation into the local data folder
// when no copy is there yet (an existing copy is never replaced). The copy keeps
// the executable bit and appears under its name only once complete. Runs once
// in the setup step, on the GUI thread; the caller prints the error.
Status extract_binaries();
Status extract_binaries_into(const std::string& local_data_dir, const ToolFolders& folders);

}  // namespace tavlet::tools
