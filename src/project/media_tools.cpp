#include "project/media_tools.h"

namespace tavlet::project {

// Wired to the located tools once they are available in this build.
MediaTools default_media_tools() {
  MediaTools tools;
  tools.video_duration = [](const std::string&) -> Result<double> { return fail("Failed to parse duration"); };
  tools.ffmpeg_path = [] { return std::string("ffmpeg"); };
  return tools;
}

}  // namespace tavlet::project
