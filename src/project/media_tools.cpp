/*
 * Fills the MediaTools record with the program's real duration probe and ffmpeg locator; the
 * thumbnail bounds keep their declared defaults.
 */
#include "project/media_tools.h"

#include "tools/ffmpeg_locator.h"
#include "tools/media_probe.h"

namespace tavlet::project {

MediaTools default_media_tools() {
  MediaTools tools;
  tools.video_duration = [](const std::string& path) { return tools::get_video_duration(path); };
  tools.ffmpeg_path = [] { return tools::find_ffmpeg(); };
  return tools;
}

}  // namespace tavlet::project
