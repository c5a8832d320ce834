#include "capture/cfr_writer.h"

#include <algorithm>

#include "base/log.h"

namespace tavlet::capture {
namespace {

constexpr uint64_t kStartPollNs = 2'000'000;
constexpr uint64_t kPausePollNs = 5'000'000;
constexpr uint64_t kCoarseSleepThresholdNs = 1'500'001;
constexpr uint64_t kSpinMarginNs = 1'000'000;
constexpr uint64_t kMaxTopUpFrames = 5;
// The first frame waits this long for a grab of its own: an older image is
// from before the start and may show the editor just taken off the screen.
// A starved grabber (a busy machine) can need far more than half an interval.
constexpr uint64_t kFirstFrameWaitNs = 2'000'000'000;

uint64_t saturating_sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

const Logger kLog{"CaptureEngine"};

}  // namespace

CfrWriterResult run_cfr_writer(CaptureCells& cells, const CfrWriterConfig& config, CfrWriterPorts& ports,
                               std::span<std::byte> frame) {
  CfrWriterResult result;
  while (!cells.is_recording.load() && cells.is_active.load()) {
    if (!ports.prepare_step()) ports.sleep_for_ns(kStartPollNs);
  }
  if (!cells.is_active.load()) {
    ports.finish_input();
    return result;
  }
  result.started = true;
  const uint64_t start = cells.start_time_ns.load();
  kLog.info("QPC-synchronized CFR screen capture started at {} ns -> '{}'", start, config.raw_path);

  uint64_t& written = result.frames_written;
  const uint64_t window = fresh_window_ns(config.frame_interval_ns);
  // A writer far behind still takes a new picture after a second of repeats,
  // so a machine too busy to ever catch up gets a moving picture, not a frozen one.
  const uint64_t max_repeats = std::max<uint64_t>(config.fps, 1);
  uint64_t repeats_in_a_row = 0;

  while (cells.is_recording.load()) {
    if (cells.is_paused.load()) {
      ports.sleep_for_ns(kPausePollNs);
      continue;
    }
    // The frame grid runs on recorded time: wall time minus the pauses so far.
    const uint64_t base = start + cells.total_paused_ns.load();

    // Frame `written` belongs to the slot at base + written x interval. After
    // a resume that slot may still be ahead: the frame then waits for it.
    const uint64_t slot = base + written * config.frame_interval_ns;
    const uint64_t give_up = slot + (written == 0 ? std::max(window, kFirstFrameWaitNs) : window);
    // A slot whose whole window has passed (the writer fell behind) repeats the
    // picture written last: a newer one shows the screen after the slot's time,
    // and a run of them would put the picture ahead of the sound. A repeat is
    // also cheap for the encoder, so a writer behind a slow encoder catches up.
    const bool repeat = written > 0 && repeats_in_a_row < max_repeats && ports.now_ns() >= give_up;
    if (repeat) {
      ++result.frames_repeated;
      ++repeats_in_a_row;
    } else {
      repeats_in_a_row = 0;
      if (!ports.take_frame(frame, saturating_sub(slot, window), give_up)) ++result.frames_stale;
    }
    if (auto status = ports.write_frame(frame); !status) {
      kLog.info("Pipe closed: {}", status.error());
      result.pipe_error = status.error();
      break;
    }
    ++written;
    const uint64_t deadline = base + written * config.frame_interval_ns;

    uint64_t now = ports.now_ns();
    if (deadline > now) {
      if (deadline - now >= kCoarseSleepThresholdNs) ports.sleep_until_ns(deadline - kSpinMarginNs);
      while (ports.now_ns() < deadline) ports.cpu_relax();
    } else if (deadline < now) {
      ++result.frames_late;
    }

    now = ports.now_ns();
    const uint64_t whole_secs = saturating_sub(now, start + paused_ns_until(cells, now)) / 1'000'000'000ull;
    if (whole_secs > cells.elapsed_secs.load()) {
      cells.elapsed_secs.exchange(whole_secs);
      ports.on_new_second(whole_secs);
    }
  }

  const uint64_t stop = cells.stop_time_ns.load();
  const uint64_t end = stop != 0 ? stop : ports.now_ns();
  result.recorded_ns = saturating_sub(saturating_sub(end, start), paused_ns_until(cells, end));
  const uint64_t expected =
      config.frame_interval_ns == 0 ? written : result.recorded_ns / config.frame_interval_ns;
  const uint64_t target = std::min(written + kMaxTopUpFrames, expected);
  while (written < target) {
    if (auto status = ports.write_frame(frame); !status) {
      kLog.info("Pipe closed during finalize: {}", status.error());
      break;
    }
    ++written;
    ++result.frames_topped_up;
  }
  ports.finish_input();
  const double video_secs = config.fps == 0 ? 0.0 : static_cast<double>(written) / config.fps;
  kLog.info("Perfect CFR capture completed: {} frames ({:.2f}s of video) over {:.2f}s real time -> '{}'", written,
            video_secs, static_cast<double>(result.recorded_ns) / 1e9, config.raw_path);
  if (result.frames_late > 0) kLog.info("{} frames left after their deadline (writer behind)", result.frames_late);
  if (result.frames_repeated > 0)
    kLog.info("{} frames repeated the picture before them (writer behind their slots)", result.frames_repeated);
  if (result.frames_stale > 0)
    kLog.info("{} frames took an older image (no grab finished within their slot's window)", result.frames_stale);
  return result;
}

}  // namespace tavlet::capture
