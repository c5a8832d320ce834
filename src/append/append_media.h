#pragma once
// Growing a session folder: an imported video or a second recording joined onto
// its end. Every join goes to a temporary file first and replaces its target by
// an atomic rename only when all joins succeeded, so a failure leaves the
// session exactly as it was and a retry does not duplicate anything.
#include <cstdint>
#include <string>

#include "base/result.h"

namespace tavlet::append {

struct AppendTools {
  std::string ffmpeg_path;
  std::string ffprobe_path;
};
AppendTools default_append_tools();

// Length of a media file in seconds; 0 when it cannot be measured. Never fails.
double probe_duration_or_zero(const AppendTools& tools, const std::string& path);

// Appends `video_path` (an existing regular file) to the session's
// raw_screen.mp4, fitted into the recording's own frame. Answers the new length.
Result<double> append_imported_video(const AppendTools& tools, const std::string& target_dir,
                                     const std::string& video_path);

// Appends the source session's screen recording, audio tracks and tracking
// events (shifted by the target's length) to the target session.
Result<double> append_recorded_session(const AppendTools& tools, const std::string& target_dir,
                                       const std::string& source_dir);

// The frame the recording was made in: what an imported clip is fitted into.
struct RecordingFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  double fps = 0;  // not a usable rate: the clip keeps 60 fps
};

// The join's filter graph: the imported clip (input 1) scaled to fit inside
// the recording's frame with its aspect kept, centred on black, square pixels,
// at the recording's rate; then the recording (input 0, untouched) and the clip
// concatenated, video only, as [outv].
std::string imported_clip_graph(const RecordingFrame& frame);

// One line of an FFmpeg concat list for `path`: "file '<path>'" with every '
// escaped; refused when the path holds a line break.
Result<std::string> concat_list_line(const std::string& path);

std::string format_ffmpeg_failure(const std::string& name, const std::string& stderr_text);

}  // namespace tavlet::append
