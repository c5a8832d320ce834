#pragma once
// CaptureEngine: the screen capture engine (grabber, constant-frame-rate writer, screen FFmpeg). Filled in by its subsystem; idle at construction.

namespace tavlet::capture {

class CaptureEngine {
 public:
  CaptureEngine() = default;
};

}  // namespace tavlet::capture
