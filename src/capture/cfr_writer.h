#pragma once
// The constant-frame-rate writer: after the start signal it writes exactly one
// frame per frame interval of recorded time (pauses cut out) into the encoder,
// never skipping a frame; a writer that fell behind writes back to back until
// it has caught up, repeating the picture it last wrote for the slots whose
// window passed meanwhile (a new picture at least once a second). Each other
// slot's frame is the image grabbed for it: the writer waits, within the
// slot's freshness window, for a grab begun in that window, while the slot
// times stay fixed; the first frame waits longer, as an older image is from
// before the start. At the end it tops the stream up
// towards the expected count (at most 5 frames) and closes the encoder's input.
//
// The loop reaches the clock, the frame, the encoder and the events only
// through CfrWriterPorts, so its schedule can be checked on a scripted clock.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "capture/capture_cells.h"

namespace tavlet::capture {

class CfrWriterPorts {
 public:
  virtual ~CfrWriterPorts() = default;
  virtual uint64_t now_ns() = 0;                          // the recorders' clock
  virtual void sleep_for_ns(uint64_t duration_ns) = 0;    // short polls
  virtual void sleep_until_ns(uint64_t deadline_ns) = 0;  // coarse part of the pacing
  virtual void cpu_relax() = 0;                           // between clock reads of the fine part
  // The newest image, as the encoder reads it, once one taken at or after
  // `fresh_since_ns` is there, or when the clock reaches `give_up_ns` (then the
  // newest older one). True when the image is fresh.
  virtual bool take_frame(std::span<std::byte> out, uint64_t fresh_since_ns, uint64_t give_up_ns) = 0;
  virtual Status write_frame(std::span<const std::byte> frame) = 0;
  virtual void finish_input() = 0;                        // flush and close the encoder's input
  virtual void on_new_second(uint64_t elapsed_secs) = 0;  // "timer-tick" and the tray
  // Work done while waiting for the start, one short step a call (making the
  // queue's buffers); false when nothing is left. Steps stop at the start.
  virtual bool prepare_step() { return false; }
};

struct CfrWriterConfig {
  uint64_t frame_interval_ns = 0;
  size_t frame_size = 0;  // bytes of one frame as the encoder reads it
  uint32_t fps = 0;
  std::string raw_path;  // for log lines only
};

struct CfrWriterResult {
  bool started = false;  // false: deactivated before the start signal, nothing written
  uint64_t frames_written = 0;
  uint64_t frames_topped_up = 0;  // part of frames_written, added at the end
  uint64_t frames_late = 0;       // frames whose deadline had passed when they were written
  uint64_t frames_stale = 0;      // frames taken without an image grabbed in their slot's window
  uint64_t frames_repeated = 0;   // frames that repeated the one before, their slot's window passed
  uint64_t recorded_ns = 0;
  std::optional<std::string> pipe_error;  // the main loop ended on a failed write
};

// Runs on the writer thread until the recording ends (or the capture is
// deactivated before it starts); calls ports.finish_input() on every way out.
// `frame` (config.frame_size bytes) is the caller's, made before the start
// signal so that no allocation delays the first frame.
CfrWriterResult run_cfr_writer(CaptureCells& cells, const CfrWriterConfig& config, CfrWriterPorts& ports,
                               std::span<std::byte> frame);

}  // namespace tavlet::capture
