#include "capture/frame_grabber.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "capture/capture_services.h"

namespace tavlet::capture {
namespace {

const Logger kLog{"CaptureEngine"};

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
  const auto timeout = std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(job.grab_timeout_ns),
                                                          std::chrono::milliseconds(100));
  CaptureCells& cells = *job.cells;
  while (cells.is_active.load()) {
    if (cells.is_paused.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    const bool recording = cells.is_recording.load();
    if (grabber) {
      // Only a new image is published: after a failed or empty grab the
      // latest frame already holds the last good one.
      if (grabber->grab(buffer, timeout).status == platform::GrabStatus::NewImage) job.latest_frame->publish(buffer);
    }
    if (!recording || !grabber) std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
}

}  // namespace tavlet::capture
