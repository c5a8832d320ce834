#include "capture/frame_grabber.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "capture/capture_services.h"
#include "platform/clock.h"
#include "platform/precise_sleep.h"

namespace tavlet::capture {
namespace {

const Logger kLog{"CaptureEngine"};
// How long before a slot's deadline its image is grabbed: a full-screen grab
// takes a few milliseconds.
constexpr uint64_t kGrabLeadNs = 4'000'000;

struct GrabBackendEntry {
  platform::GrabBackend backend;
  std::string_view short_name;
  std::string_view long_name;
};

// Fixed order: the damage-driven shared-memory grab, then the plain request.
constexpr GrabBackendEntry kBackends[] = {
    {platform::GrabBackend::XShmDamage, "XShm", "X11 shared-memory capture (XShm)"},
    {platform::GrabBackend::XGetImage, "XGetImage", "X11 GetImage capture (XGetImage)"},
};

}  // namespace

std::unique_ptr<platform::ScreenGrabber> open_grab_chain(const platform::GrabRect& rect) {
  constexpr size_t count = std::size(kBackends);
  for (size_t i = 0; i < count; ++i) {
    const GrabBackendEntry& entry = kBackends[i];
    auto grabber = platform::open_screen_grabber(entry.backend, rect);
    if (grabber) {
      kLog.info("{} session initialized successfully.", entry.long_name);
      capture_app_log(fmt::format("[CaptureEngine] {} session initialized.", entry.long_name));
      return std::move(*grabber);
    }
    if (i + 1 < count) {
      capture_app_log(fmt::format("[CaptureEngine] {} unavailable ({}), using {}", entry.short_name, grabber.error(),
                                  kBackends[i + 1].short_name));
    } else {
      kLog.error("{} unavailable ({}), no screen grab back-end left", entry.short_name, grabber.error());
      capture_app_log(fmt::format("[CaptureEngine] {} unavailable ({}), no screen grab back-end left",
                                  entry.short_name, grabber.error()));
    }
  }
  return nullptr;
}

void run_frame_grabber(GrabberJob job) {
  auto grabber = open_grab_chain(job.rect);
  std::vector<std::byte> buffer(job.latest_frame->size_bytes());
  // At most 100 ms, so a low frame rate does not slow down pausing and stopping.
  const uint64_t interval = std::min<uint64_t>(job.grab_timeout_ns, 100'000'000);
  CaptureCells& cells = *job.cells;
  uint64_t next_ns = platform::qpc_now_ns();
  while (cells.is_active.load()) {
    if (cells.is_paused.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      next_ns = platform::qpc_now_ns();
      continue;
    }
    platform::sleep_until_ns(next_ns);
    // One grab per frame interval, however often the screen changes; the
    // damage back-end answers at once whether anything changed. Only a new
    // image is published, by swapping buffers: after a failed or empty grab
    // the latest frame already holds the last good one.
    if (grabber && grabber->grab(buffer, std::chrono::nanoseconds(0)).status == platform::GrabStatus::NewImage) {
      job.latest_frame->publish_swap(buffer);
    }
    const uint64_t now = platform::qpc_now_ns();
    if (!grabber || !cells.is_recording.load() || interval == 0) {
      next_ns = now + std::max<uint64_t>(interval, 16'000'000);  // standby: a fresh image for the start
      continue;
    }
    // Recording: the next grab just before the writer's next slot deadline,
    // so each slot takes an image a few milliseconds old.
    const uint64_t base = cells.start_time_ns.load() + cells.total_paused_ns.load();
    const uint64_t since = now > base ? now - base : 0;
    next_ns = base + (since / interval + 1) * interval - std::min(kGrabLeadNs, interval / 2);
    if (next_ns <= now) next_ns += interval;
  }
}

}  // namespace tavlet::capture
