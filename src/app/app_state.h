#pragma once
// The process-wide application state every command reaches. Built once at
// start-up; no field is ever replaced. Each part is shared so that a command can
// hand it to a thread it starts.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/audio_recorder.h"
#include "audio/level_monitor.h"
#include "capture/capture_engine.h"
#include "capture/webcam_recorder.h"
#include "tracking/input_tracker.h"

namespace tavlet::app {

class RecordingController;  // app/recording/recording_controller.h

// A mutex-guarded optional session folder; the lock is held only to copy or replace.
class SessionDirCell {
 public:
  std::optional<std::string> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> value_;
};

struct AppState {
  std::shared_ptr<capture::CaptureEngine> capture_engine;
  std::shared_ptr<audio::AudioRecorder> audio_recorder;
  std::shared_ptr<capture::WebcamRecorder> webcam_recorder;
  std::shared_ptr<tracking::InputTracker> input_tracker;
  std::shared_ptr<SessionDirCell> current_session_dir;
  // The recording road's state over the four recorders above.
  std::shared_ptr<RecordingController> recording;
  // The toolbar's level meter (its streams open only while the page asks).
  std::shared_ptr<audio::AudioLevelMonitor> level_monitor;
};

// Builds the state in field order (capture engine, audio recorder, webcam
// recorder, input tracker, empty session folder, recording controller, level
// monitor). Cannot fail.
AppState make_app_state();

}  // namespace tavlet::app
