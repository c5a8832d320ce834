#pragma once
// How long a session's screen video is, without starting a probe process
// where the file can tell it: the editor and the library ask for it while a
// user waits (opening a session, listing the projects).
#include <filesystem>

#include "base/result.h"
#include "project/media_tools.h"

namespace tavlet::app {

// The video's length in seconds as FFmpeg's probe gives it: a finished
// screen video (raw_screen.mp4) from its movie header, any other file, or one
// whose header does not tell, through the probe.
Result<double> session_video_seconds(const std::filesystem::path& video, bool* from_header = nullptr);

// The project library's media tools, measuring videos as above.
project::MediaTools session_media_tools();

}  // namespace tavlet::app
