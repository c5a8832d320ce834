#pragma once
// The recorders one recording drives, as the recording commands and the
// finalisation see them: the capture engine, the audio recorder, the webcam
// recorder and the input tracker. The real set wraps AppState's components;
// the command rules are checked against a recording stand-in. Every member may
// be called from any thread; the slow ones (start_capture, stop_tracker,
// stop_capture, the waits) block their caller.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "base/result.h"

namespace tavlet::app {

struct AppState;

// The webcam recorder's two clock cells the delay is measured from.
struct WebcamClock {
  uint64_t start_time_ns = 0;        // the common start; 0 when no webcam was started
  uint64_t first_frame_time_ns = 0;  // first progress line of its FFmpeg; 0 when none
};

class RecorderSet {
 public:
  virtual ~RecorderSet() = default;

  // prepare_recording, in this order.
  virtual void set_capture_region(std::string_view source_id) = 0;
  virtual Status start_capture(std::string_view source_id, uint32_t fps, const std::string& session_dir) = 0;
  virtual Status start_audio(const std::optional<std::string>& mic_device_id, bool system_audio,
                             const std::string& session_dir) = 0;
  virtual void start_webcam(const std::string& device_id, const std::string& session_dir) = 0;

  // start_recording: each start time is written before its flag.
  virtual void begin_capture(uint64_t start_time_ns) = 0;
  virtual void begin_audio(uint64_t start_time_ns) = 0;
  virtual void begin_webcam(uint64_t start_time_ns) = 0;
  virtual void start_tracker(std::string tracking_file, uint64_t start_time_ns) = 0;

  // pause_recording / resume_recording.
  virtual void set_capture_paused(bool paused) = 0;
  virtual void pause_audio(uint64_t now_ns) = 0;
  virtual void resume_audio(uint64_t now_ns) = 0;
  virtual void pause_webcam(uint64_t now_ns) = 0;   // noted only: the webcam keeps recording
  virtual void resume_webcam(uint64_t now_ns) = 0;
  virtual void pause_tracker() = 0;
  virtual void resume_tracker() = 0;

  // stop_recording, in this order. stop_webcam also ends a standby that never
  // started. stop_capture returns the whole recorded seconds.
  virtual void stop_audio(uint64_t now_ns) = 0;
  virtual void stop_webcam(uint64_t now_ns) = 0;
  virtual void stop_tracker() = 0;
  virtual uint64_t stop_capture() = 0;

  // The finalisation: both return false on a time-out.
  virtual bool wait_audio_done(std::chrono::milliseconds timeout) = 0;
  virtual bool wait_webcam_done(std::chrono::milliseconds timeout) = 0;
  // Sentences for the user about audio sources that went away during the take.
  virtual std::vector<std::string> lost_audio_sources() const { return {}; }
  virtual WebcamClock webcam_clock() const = 0;
  // Notes the webcam's pauses in the session's manifest (nothing without any),
  // so that the export can cut them from the unpaused webcam video.
  virtual void write_webcam_pauses(const std::string& session_dir) = 0;

  // Called (once, on a capture thread) when the screen encoder goes away while
  // recording; the handler must only hand the stop to another thread.
  virtual void set_capture_failure_handler(std::function<void(std::string)> handler) = 0;
};

// The set of AppState's components (shared, so threads can keep it).
std::shared_ptr<RecorderSet> make_app_recorder_set(const AppState& state);

}  // namespace tavlet::app
