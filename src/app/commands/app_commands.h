#pragma once
// Application-level commands: status, exit and capture visibility.
#include <cstdint>
#include <functional>

#include "app/commands/command_body.h"

namespace tavlet::app {

// The three capture-engine cells the status reads, one after another and
// without a lock (a reading during a start or stop may mix both states).
struct CaptureStatus {
  bool is_recording = false;
  bool is_paused = false;
  uint64_t elapsed_secs = 0;  // whole recorded seconds, paused time left out
};
CaptureStatus read_capture_status(const capture::CaptureEngine& engine);

// How the process ends; the host registers it (see dispatcher.h).
void call_exit_handler(int exit_code);

// Never returns an answer: the process ends with exit code 0.
void cmd_exit_app(AppState& state);

// {"is_recording", "is_paused", "duration_secs", "version": "1.2.2"}.
Answer cmd_get_app_status(AppState& state);

struct SetWindowCaptureVisibilityArgs {
  bool visible = false;
};
Answer cmd_set_window_capture_visibility(AppState& state, const CallingWindow& window,
                                         const SetWindowCaptureVisibilityArgs& args);

}  // namespace tavlet::app
