#pragma once
// The frame grabber thread: opens the first screen grab back-end that works
// for the capture rectangle and, while the capture is active, publishes each
// new image into the latest frame. While recording it grabs once per frame
// interval, just before each of the writer's slot deadlines, and again at once
// when a late grab left a slot the writer still waits for; before the start
// signal once per interval (at least 16 ms apart); while paused not at all.
// The windows marked in the capture exclusion are left out of every image.
#include <cstdint>
#include <memory>

#include "capture/capture_cells.h"
#include "platform/screen_grab.h"
#include "platform/window_exclusion.h"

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

// Starts leaving the marked windows out of grabs of `rect`; null (and a log
// line, once per run) where the display cannot.
std::unique_ptr<platform::WindowExclusion> open_exclusion(const platform::GrabRect& rect);

// While recording: when the next grab should begin, given the recorded-time
// origin of the slot grid (`base_ns`: start plus pauses, slot j's deadline at
// base + j x interval), the instant the last grab began (0: none) and the
// clock now. A grab serves every slot whose freshness window it began in;
// the next one is for the first slot after those whose writer still waits
// (its window has not ended), `lead_ns` before its deadline or at once.
uint64_t next_recording_grab_ns(uint64_t interval_ns, uint64_t lead_ns, uint64_t base_ns, uint64_t last_grab_ns,
                                uint64_t now_ns);

// The thread body; returns when cells->is_active is cleared.
void run_frame_grabber(GrabberJob job);

}  // namespace tavlet::capture
