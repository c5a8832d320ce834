#pragma once
// The frame grabber thread: opens the first screen grab back-end that works
// for the capture rectangle and, while the capture is active, publishes each
// new image into the latest frame. Before the start signal it rests 16 ms
// after each grab; while paused it grabs nothing.
#include <cstdint>
#include <memory>

#include "capture/capture_cells.h"
#include "platform/screen_grab.h"

namespace tavlet::capture {

struct GrabberJob {
  std::shared_ptr<CaptureCells> cells;
  std::shared_ptr<LatestFrame> latest_frame;
  platform::GrabRect rect;
  // How long one grab may wait for a change (damage back-end) or the least
  // time between two grabs (plain back-end): the frame interval.
  uint64_t grab_timeout_ns = 0;
};

// Tries the back-ends in order; an expected failure is a quiet log line, only
// the last candidate's failure is reported as an error. Null when none opens.
std::unique_ptr<platform::ScreenGrabber> open_grab_chain(const platform::GrabRect& rect);

// The thread body; returns when cells->is_active is cleared.
void run_frame_grabber(GrabberJob job);

}  // namespace tavlet::capture
