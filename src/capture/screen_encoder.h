#pragma once
// The FFmpeg screen encoder of a recording: its command line per encoder and
// the texts that describe its failures.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"

namespace tavlet::capture {

// Arguments after the program: raw yuv420p frames on stdin (see yuv_frame.h), `encoder` with its
// low-latency options, written to `recording_path` as a fragmented MP4 (readable
// up to its last fragment, about a second, however the recording ends) and
// the same packets to `finished_path` as an ordinary MP4, whole only once
// FFmpeg has ended at the end of its input.
std::vector<std::string> screen_encoder_args(int32_t width, int32_t height, uint32_t fps, std::string_view encoder,
                                             std::string_view recording_path, std::string_view finished_path);

// The quoted form of a path: double quotes around it, each backslash doubled.
std::string quoted_path(std::string_view path);

// Os { code: 2, kind: NotFound, message: "No such file or directory" }.
std::string render_os_error(int code);

// Checks that `program` can be started (a path, or a name found in PATH);
// the structured error of the failed look-up otherwise.
std::expected<void, std::string> check_program_runnable(std::string_view program);

}  // namespace tavlet::capture
