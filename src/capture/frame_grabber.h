#pragma once
// The frame grabber thread: opens the first screen grab back-end that works
// for the capture rectangle and, while the capture is active, publishes each
// new image into the latest frame. While recording it grabs once per frame
// interval, just before each of the writer's slot deadlines, and again at once
// when a late grab left a slot the writer still waits for; before the start
// signal once per interval (at least 16 ms apart); while paused not at all.
// The windows marked in the capture exclusion are left out of every image.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"
#include "capture/capture_cells.h"
#include "platform/cast_grab.h"
#include "platform/screen_grab.h"
#include "platform/window_exclusion.h"

namespace tavlet::capture {

// Told once by the grabber thread: its first image is in the latest frame,
// or why there will be none. Any thread.
class FirstImage {
 public:
  void tell(Status outcome) {
    {
      std::lock_guard lock(mutex_);
      if (outcome_) return;
      outcome_ = std::move(outcome);
    }
    told_.notify_all();
  }
  // Nothing when `timeout` passed untold.
  std::optional<Status> wait_for(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    told_.wait_for(lock, timeout, [&] { return outcome_.has_value(); });
    return outcome_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable told_;
  std::optional<Status> outcome_;
};

struct GrabberJob {
  std::shared_ptr<CaptureCells> cells;
  std::shared_ptr<LatestFrame> latest_frame;
  platform::GrabRect rect;
  // The frame interval: the time between two grabs.
  uint64_t grab_timeout_ns = 0;
  // On Wayland, the portal's stream (read instead of the X11 back-ends);
  // pipewire_fd -1 on X11. The grabber thread owns the descriptor.
  platform::CastStream cast;
  std::shared_ptr<FirstImage> first_image = std::make_shared<FirstImage>();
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
