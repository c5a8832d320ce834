/*
 * Builds the process-wide state once, making each part as a new shared object; the recording
 * controller is passed the state as filled so far, with the level monitor not yet set.
 */
#include "app/app_state.h"

#include "app/recording/recording_controller.h"

namespace tavlet::app {

AppState make_app_state() {
  AppState state;
  state.capture_engine = std::make_shared<capture::CaptureEngine>();
  state.audio_recorder = std::make_shared<audio::AudioRecorder>();
  state.webcam_recorder = std::make_shared<capture::WebcamRecorder>();
  state.input_tracker = std::make_shared<tracking::InputTracker>();
  state.current_session_dir = std::make_shared<SessionDirCell>();
  state.recording = make_recording_controller(state);
  state.level_monitor = std::make_shared<audio::AudioLevelMonitor>();
  return state;
}

}  // namespace tavlet::app
