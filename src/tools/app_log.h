#pragma once
// The persistent diagnostic log: each message becomes "[%Y-%m-%d %H:%M:%S] " +
// message + "\n" (local time), appended to app_debug.log and then to
// ffmpeg_debug.log in the local data folder. The screen encoder writes its own
// output into ffmpeg_debug.log, so these lines stand between its diagnostics.
// Meant for occasional events, never per frame. Any thread; no lock (each call
// opens both files in append mode).
#include <optional>
#include <string>
#include <string_view>

namespace tavlet::tools {

// Never fails and never blocks the caller on an error: nothing is written before
// the setup step stored the application handle, and a folder or file that cannot
// be created or written is skipped silently (the other file is still written).
void app_log(std::string_view message);

// What app_log does once the handle is stored, with the folder given: creates
// it when missing and appends the line to both files. Nothing without a folder.
void append_app_log_line(const std::optional<std::string>& folder, std::string_view message);

}  // namespace tavlet::tools
