#pragma once
// The FFmpeg services the project library needs, as one record so tests can
// stand in a failing probe or a missing FFmpeg.
#include <functional>
#include <string>

#include "base/result.h"

namespace tavlet::project {

struct MediaTools {
  // Length of a media file in seconds, or an error text.
  std::function<Result<double>(const std::string& path)> video_duration;
  // Path of the ffmpeg executable.
  std::function<std::string()> ffmpeg_path;
};

// The program's real tools (the located ffmpeg/ffprobe).
MediaTools default_media_tools();

}  // namespace tavlet::project
