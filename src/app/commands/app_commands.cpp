#include "app/commands/app_commands.h"

#include "app/served/capture_visibility.h"
#include "app/startup.h"
#include "capture/capture_engine.h"

namespace tavlet::app {

CaptureStatus read_capture_status(const capture::CaptureEngine& engine) {
  return {engine.is_recording(), engine.is_paused(), engine.elapsed_secs()};
}

void cmd_exit_app(AppState& state) { call_exit_handler(0); }

Answer cmd_get_app_status(AppState& state) {
  CaptureStatus status;
  if (state.capture_engine) status = read_capture_status(*state.capture_engine);
  AnswerJson answer = AnswerJson::object();
  answer["is_recording"] = status.is_recording;
  answer["is_paused"] = status.is_paused;
  answer["duration_secs"] = status.elapsed_secs;
  answer["version"] = "1.2.2";
  return answer;
}

Answer cmd_set_window_capture_visibility(AppState& state, const CallingWindow& window,
                                         const SetWindowCaptureVisibilityArgs& args) {
  // Without a window host (tests, before the setup step) there is nothing to change.
  if (auto app = global_app_handle()) {
    apply_capture_visibility(*app, default_setup_hooks().apply_capture_exclusion, window.label, args.visible);
  }
  return nullptr;
}

}  // namespace tavlet::app
