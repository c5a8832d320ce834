#pragma once
// The FFmpeg services the project library needs, as one record so tests can
// stand in a failing probe or a missing FFmpeg.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"

namespace tavlet::project {

struct MediaTools {
  // Length of a media file in seconds, or an error text.
  std::function<Result<double>(const std::string& path)> video_duration;
  // Path of the ffmpeg executable.
  std::function<std::string()> ffmpeg_path;
  // Bounds of one thumbnail: FFmpeg gives up on a picture whose frames need a
  // larger single allocation (a 16000x16000 video) and is ended after the time.
  uint64_t thumbnail_max_alloc_bytes = 128ull << 20;
  std::chrono::milliseconds thumbnail_timeout{15000};
};

// The program's real tools (the located ffmpeg/ffprobe).
MediaTools default_media_tools();

}  // namespace tavlet::project
