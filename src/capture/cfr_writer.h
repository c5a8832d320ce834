#pragma once
// The constant-frame-rate writer: after the start signal it writes exactly one
// frame per frame interval of recorded time (pauses cut out) from the newest
// frame into the encoder, never skipping a frame; a writer that fell behind
// writes back to back until it has caught up. At the end it tops the stream up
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
  virtual void copy_latest_frame(std::span<std::byte> out) = 0;  // the newest image, as the encoder reads it
  virtual Status write_frame(std::span<const std::byte> frame) = 0;
  virtual void finish_input() = 0;                        // flush and close the encoder's input
  virtual void on_new_second(uint64_t elapsed_secs) = 0;  // "timer-tick" and the tray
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
  uint64_t recorded_ns = 0;
  std::optional<std::string> pipe_error;  // the main loop ended on a failed write
};

// Runs on the writer thread until the recording ends (or the capture is
// deactivated before it starts); calls ports.finish_input() on every way out.
CfrWriterResult run_cfr_writer(CaptureCells& cells, const CfrWriterConfig& config, CfrWriterPorts& ports);

}  // namespace tavlet::capture
