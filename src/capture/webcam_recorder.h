#pragma once
// WebcamRecorder: records the webcam into raw_webcam.mp4 with a second FFmpeg
// process. start() (at prepare) resolves the device and the whole command
// line and leaves a standby thread polling for the start signal, so that only
// the launch remains when the recording begins; the first frame FFmpeg reports
// is timed on the shared clock for the webcam delay. The webcam is not paused:
// pauses are recorded as intervals on the webcam's own time line so that the
// export can cut them.
//
// Threads: every member may be called from any thread. The standby thread and
// the error-output watcher are detached; they share only the cells of their
// own recording, and each start() gets fresh cells.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tavlet::capture {

struct WebcamCells;

// A pause on the webcam's time line: milliseconds from its first frame.
struct WebcamPause {
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
};

class WebcamRecorder {
 public:
  WebcamRecorder();
  ~WebcamRecorder();

  // Readies the webcam `device_id` (a device path or name from the list, or
  // "default_cam") for a recording in `session_dir`. An earlier standby that
  // never started is cancelled. Failures show later, on the standby thread.
  Status start(const std::string& device_id, const std::string& session_dir);

  // start_recording: the common start time, then the start signal.
  void begin_recording(uint64_t start_time_ns);
  // pause_recording / resume_recording: noted, the webcam keeps recording.
  void pause(uint64_t now_ns);
  void resume(uint64_t now_ns);
  // stop_recording: FFmpeg is told to quit within 50 ms; a standby that never
  // started ends at once. An open pause ends at `now_ns`.
  void stop(uint64_t now_ns);

  // True once the current recording's FFmpeg has ended (at once when none was
  // prepared, or the standby was cancelled); false after `timeout`.
  bool wait_until_done(std::chrono::milliseconds timeout) const;

  uint64_t start_time_ns() const;
  uint64_t first_frame_time_ns() const;  // 0 until FFmpeg reported a frame
  // The recording's pauses relative to the first frame (to the start time when
  // no frame came), clamped at 0.
  std::vector<WebcamPause> pauses() const;

  // Test seam: replaces FFmpeg's input options (everything up to and
  // including "-i <input>") for recordings started afterwards. Not reachable
  // from the pages.
  void set_input_args_for_testing(std::vector<std::string> input_args);

 private:
  std::shared_ptr<WebcamCells> cells() const;

  mutable std::mutex mutex_;  // guards cells_ and test_input_args_
  std::shared_ptr<WebcamCells> cells_;
  std::optional<std::vector<std::string>> test_input_args_;
};

// Adds the recording's pauses to the session's capture_manifest.json under
// "webcam_pauses_ms" ([{"start_ms":..,"end_ms":..}], other members kept); a
// missing or unreadable manifest is left alone.
void add_webcam_pauses_to_manifest(const std::string& session_dir, const std::vector<WebcamPause>& pauses);

}  // namespace tavlet::capture
