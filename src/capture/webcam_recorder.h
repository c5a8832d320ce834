#pragma once
// WebcamRecorder: the webcam recorder (an FFmpeg process held in standby). Filled in by its subsystem; idle at construction.

namespace tavlet::capture {

class WebcamRecorder {
 public:
  WebcamRecorder() = default;
};

}  // namespace tavlet::capture
