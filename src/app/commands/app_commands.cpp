#include "app/commands/app_commands.h"

#include "app/recording/recording_controller.h"
#include "app/recording/session_mixes.h"
#include "app/served/capture_visibility.h"
#include "app/startup.h"
#include "capture/capture_engine.h"
#include "platform/input_events.h"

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
  // The recording road's own state: the page's processing veil waits as long
  // as a stopped recording is being finished, and shows how far it is.
  if (state.recording) {
    answer["recording_phase"] = std::string(phase_name(state.recording->phase()));
    if (auto finishing = state.recording->finishing()) {
      AnswerJson detail = AnswerJson::object();
      detail["step"] = finishing->step;
      detail["elapsed_secs"] = finishing->elapsed_secs;
      if (finishing->progress >= 0) {
        detail["progress"] = finishing->progress;
      } else {
        detail["progress"] = nullptr;
      }
      answer["finishing"] = std::move(detail);
    } else {
      answer["finishing"] = nullptr;
    }
  }
  // Mixed videos still being made: ending the program now would cut them off.
  AnswerJson mixing = AnswerJson::array();
  for (const MixUnderWay& mix : mixes_under_way()) {
    AnswerJson item = AnswerJson::object();
    item["session_dir"] = mix.session_dir;
    item["elapsed_secs"] = mix.elapsed_secs;
    if (mix.progress >= 0) {
      item["progress"] = mix.progress;
    } else {
      item["progress"] = nullptr;
    }
    mixing.push_back(std::move(item));
  }
  answer["mixing"] = std::move(mixing);
  // Whether F9 and F10 pressed anywhere reach the program (through the input
  // devices, or through the desktop's shortcuts bound for the take); where
  // not, the recorder bar carries the controls. The devices are read once:
  // group membership changes only at the next login.
  static const bool devices_keys = platform::desktop_input_visible();
  answer["global_keys"] = devices_keys || (state.input_tracker && state.input_tracker->global_shortcuts_bound());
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
