#pragma once
// The frame grabber thread: opens the first screen grab back-end that works
// for the capture rectangle and, while the capture is active, publishes each
// new image into the latest frame. While recording it grabs once per frame
// interval, just before each of the writer's slot deadlines; before the start
// signal once per interval (at least 16 ms apart); while paused not at all.
#include <cstdint>
#include <memory>

#include "capture/capture_cells.h"
#include "platform/screen_grab.h"

namespace tavlet::capture {

struct GrabberJob {
  std::shared_ptr<CaptureCells> cells;
  std::shared_ptr<LatestFrame> latest_frame;
  platform::GrabRect rect;
  // The frame interval: the time between two grabs.
  uint64_t grab_timeout_ns = 0;
};

// Tries the back-ends in order; an expected failure is a quiet log line, only
// the last candidate's failure is reported as an error. Null when none opens.
std::unique_ptr<platform::ScreenGrabber> open_grab_chain(const platform::GrabRect& rect);

// The thread body; returns when cells->is_active is cleared.
void run_frame_grabber(GrabberJob job);

}  // namespace tavlet::capture
