#pragma once
// AudioRecorder: records the microphone into mic_track.wav and the system
// audio (loopback of the default output) into system_audio_track.wav, each
// track held to the shared clock: silence where the device delivered nothing,
// pauses cut out.
//
// Threads: start() runs on the prepare task and returns at once; each track
// has its own detached thread that opens the device, creates the file, runs
// the stream in standby and records once begin_recording() raises the start signal.
// begin/pause/resume/stop are called by the recording commands from any
// thread and only write atomic cells. wait_until_done() is for the
// finalisation, which must not read a track before it is complete.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/recording_cells.h"
#include "base/result.h"
#include "platform/audio_stream.h"

namespace tavlet::audio {

class AudioRecorder {
 public:
  AudioRecorder();  // the platform's default sound server
  explicit AudioRecorder(std::shared_ptr<platform::AudioSystem> system);

  // Readies the tracks of a new recording in `session_dir`: a microphone
  // track when `mic_device_id` is present (a device name, "audio_in_{n}" from
  // the device list, or "default_mic"), a system-audio track when `system_audio`.
  // Ends the standby of an earlier recording that was never started. Device
  // failures are reported by the track threads; always succeeds.
  Status start(const std::optional<std::string>& mic_device_id, bool system_audio, const std::string& session_dir);

  // start_recording: the common start time, then the start signal.
  void begin_recording(uint64_t start_time_ns);
  // pause_recording: marks the pause start (a second pause changes nothing).
  void pause(uint64_t now_ns);
  // resume_recording: the pause is added to the paused time before the flag clears.
  void resume(uint64_t now_ns);
  // stop_recording: stop time, an open pause ended at `now_ns`, then the
  // start signal cleared. A standby that never started ends without recording.
  void stop(uint64_t now_ns);

  // True once every track of the current recording has finalised its file
  // (at once when there is none); false after `timeout`.
  bool wait_until_done(std::chrono::milliseconds timeout) const;
  // What the user is told of sources that went away during the last take, in
  // the order they went; empty when none did.
  std::vector<std::string> lost_source_notices() const;

  bool is_recording() const;
  bool is_paused() const;

 private:
  std::shared_ptr<RecordingCells> cells() const;

  std::shared_ptr<platform::AudioSystem> system_;  // set at construction, then read-only
  mutable std::mutex mutex_;                       // guards cells_
  std::shared_ptr<RecordingCells> cells_;
};

}  // namespace tavlet::audio
