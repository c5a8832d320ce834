#include "capture/frame_grabber.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "capture/capture_exclusion.h"
#include "capture/capture_services.h"
#include "platform/clock.h"
#include "platform/precise_sleep.h"
#include "platform/window_exclusion.h"

namespace tavlet::capture {
namespace {

const Logger kLog{"CaptureEngine"};
// How long before a slot's deadline its image is grabbed: a full-screen grab
// takes a millisecond or two, and a loaded machine wakes the thread late.
// At most a third of the interval, inside the slot's freshness window.
constexpr uint64_t kGrabLeadNs = 5'000'000;
// Before the start signal: how often the start is looked for between grabs.
constexpr uint64_t kStandbyPollNs = 2'000'000;
constexpr uint64_t kStandbyIntervalNs = 16'000'000;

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

std::unique_ptr<platform::WindowExclusion> open_exclusion(const platform::GrabRect& rect) {
  auto exclusion = platform::open_window_exclusion(rect);
  if (exclusion) return std::move(*exclusion);
  // Said once per run of the program: every later capture finds the same display.
  static std::once_flag said;
  std::call_once(said, [&] {
    const std::string line =
        fmt::format("the recorder bar and the recording frame will show in recordings: {}", exclusion.error());
    kLog.error("{}", line);
    capture_app_log("[CaptureEngine] " + line);
  });
  return nullptr;
}

uint64_t next_recording_grab_ns(uint64_t interval_ns, uint64_t lead_ns, uint64_t base_ns, uint64_t last_grab_ns,
                                uint64_t now_ns) {
  const uint64_t window = fresh_window_ns(interval_ns);
  // First slot not served by the last grab: deadline after last_grab + window.
  const uint64_t unserved =
      last_grab_ns + window < base_ns ? 0 : (last_grab_ns + window - base_ns) / interval_ns + 1;
  // First slot whose writer still waits: deadline + window after now.
  const uint64_t waiting = now_ns < base_ns + window ? 0 : (now_ns - window - base_ns) / interval_ns + 1;
  const uint64_t deadline = base_ns + std::max(unserved, waiting) * interval_ns;
  return std::max(now_ns, deadline > lead_ns ? deadline - lead_ns : 0);
}

namespace {

// The portal's stream; an error is said like the last back-end's.
std::unique_ptr<platform::ScreenGrabber> open_cast(const GrabberJob& job) {
  auto grabber = platform::open_cast_grabber(job.cast, job.rect);
  if (grabber) {
    kLog.info("PipeWire screen-cast stream (node {}) opened.", job.cast.node_id);
    capture_app_log(fmt::format("[CaptureEngine] PipeWire screen-cast stream (node {}) opened.", job.cast.node_id));
    return std::move(*grabber);
  }
  const std::string line = fmt::format("PipeWire screen-cast stream unavailable ({})", grabber.error());
  kLog.error("{}", line);
  capture_app_log("[CaptureEngine] " + line);
  job.first_image->tell(std::unexpected(grabber.error()));
  return nullptr;
}

}  // namespace

void run_frame_grabber(GrabberJob job) {
  const bool cast = job.cast.pipewire_fd >= 0;
  auto grabber = cast ? open_cast(job) : open_grab_chain(job.rect);
  CaptureCells& cells = *job.cells;
  LatestFrame& latest = *job.latest_frame;
  if (!grabber) {
    job.first_image->tell(std::unexpected(std::string("no screen grab back-end opened")));
    // Nothing will ever be grabbed: the image held (black) counts as fresh
    // for every slot, so the writer never waits for it.
    latest.confirm(std::numeric_limits<uint64_t>::max());
    while (cells.is_active.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return;
  }
  // A Wayland desktop's cast holds its own windows: no display server
  // protocol keeps a window out of it.
  auto exclusion = cast ? nullptr : open_exclusion(job.rect);
  std::vector<NativeWindowId> excluded;
  bool cover_failed = false;  // one log line per capture
  std::vector<std::byte> buffer(latest.size_bytes());
  // At most 100 ms, so a low frame rate does not slow down pausing and stopping.
  const uint64_t interval = std::min<uint64_t>(job.grab_timeout_ns, 100'000'000);
  const uint64_t lead = std::min(kGrabLeadNs, interval / 3);
  const uint64_t standby = std::max(interval, kStandbyIntervalNs);
  uint64_t last_grab = 0;  // when the newest grab began
  while (cells.is_active.load()) {
    if (cells.is_paused.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    const uint64_t now = platform::qpc_now_ns();
    if (cells.is_recording.load() && interval != 0) {
      // Recording: just before the writer's next slot deadline, so each slot
      // takes an image a few milliseconds old.
      const uint64_t base = cells.start_time_ns.load() + cells.total_paused_ns.load();
      platform::sleep_until_ns(next_recording_grab_ns(interval, lead, base, last_grab, now));
    } else if (now < last_grab + standby) {
      // Standby: a fresh image for the start, which is looked for often so
      // the first slot's grab begins right after it.
      platform::sleep_until_ns(std::min(last_grab + standby, now + kStandbyPollNs));
      continue;
    }
    // One grab per slot, however often the screen changes; the damage
    // back-end answers at once whether anything changed. Only a new image is
    // published, by swapping buffers; after an empty or failed grab the
    // latest frame already holds the image to use for this instant.
    if (exclusion) {
      if (auto marked = excluded_windows(); marked != excluded) {
        excluded = std::move(marked);
        exclusion->set_windows(excluded);
      }
      exclusion->before_grab();
    }
    last_grab = platform::qpc_now_ns();
    if (grabber->grab(buffer, std::chrono::nanoseconds(0)).status == platform::GrabStatus::NewImage) {
      if (exclusion) {
        if (auto covered = exclusion->cover(buffer); !covered && !std::exchange(cover_failed, true)) {
          kLog.error("{}", covered.error());
          capture_app_log(fmt::format("[CaptureEngine] {}", covered.error()));
        }
      }
      latest.publish_swap(buffer, last_grab);
      job.first_image->tell(ok());
    } else {
      latest.confirm(last_grab);
    }
  }
}

}  // namespace tavlet::capture
