/*
 * Measures a session video, reading the movie header only for a file named as the raw screen file
 * and otherwise asking the probe; session_media_tools puts this measure into the library's tools.
 */
#include "app/recording/session_video_length.h"

#include "app/recording/screen_finish.h"
#include "capture/session_files.h"
#include "tools/media_probe.h"

namespace tavlet::app {

Result<double> session_video_seconds(const std::filesystem::path& video, bool* from_header) {
  const std::optional<double> finished =
      video.filename() == capture::kRawScreenFile ? finished_video_seconds(video) : std::nullopt;
  // Tells the caller whether the header gave the length, before the probe is tried.
  if (from_header) *from_header = finished.has_value();
  if (finished) return *finished;
  return tools::get_video_duration(video.string());
}

project::MediaTools session_media_tools() {
  project::MediaTools tools = project::default_media_tools();
  tools.video_duration = [](const std::string& path) { return session_video_seconds(path); };
  return tools;
}

}  // namespace tavlet::app
