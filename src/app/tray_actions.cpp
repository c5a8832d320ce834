/*
 * Builds the tray's action table from closures that capture the state and the handle by reference.
 * Pause, resume and stop call the recording commands and discard their results.
 */
#include "app/tray_actions.h"

#include "app/app_state.h"
#include "app/commands/recording_commands.h"
#include "app/startup.h"

namespace tavlet::app {

TrayActions make_tray_actions(AppState& state, AppHandle& app) {
  TrayActions actions;
  // With no capture engine this reports not paused.
  actions.is_paused = [&state] { return state.capture_engine && state.capture_engine->is_paused(); };
  actions.pause = [&state] { (void)cmd_pause_recording(state); };
  actions.resume = [&state] { (void)cmd_resume_recording(state); };
  actions.stop = [&state] { (void)cmd_stop_recording(state); };
  actions.show_main = [&app] {
    if (!app.has_window("main")) return;
    app.unminimize_window("main");
    app.show_window("main");
    app.focus_window("main");
  };
  return actions;
}

}  // namespace tavlet::app
