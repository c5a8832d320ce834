#pragma once
// One-line summary of FFmpeg's error output for export failure messages.
#include <optional>
#include <string>
#include <string_view>

namespace tavlet::tools {

// The first trimmed, non-empty line of `first` that is not a progress line
// (starting "frame=" or "size="), else the same of `second`, else
// "no diagnostic output (see ffmpeg_debug.log)".
std::string summarize_ffmpeg_stderr(std::string_view first, std::string_view second);

}  // namespace tavlet::tools
