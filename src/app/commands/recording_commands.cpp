#include "app/commands/recording_commands.h"

#include "app/recording/recording_bodies.h"

namespace tavlet::app {

Answer cmd_prepare_recording(AppState& state, const PrepareRecordingArgs& args) {
  return prepare_recording_body(state, args.config);
}

Answer cmd_start_recording(AppState& state, const StartRecordingArgs& args) {
  return start_recording_body(state, args.config);
}

Answer cmd_stop_recording(AppState& state) { return stop_recording_body(state); }

Answer cmd_pause_recording(AppState& state) { return pause_recording_body(state); }

Answer cmd_resume_recording(AppState& state) { return resume_recording_body(state); }

}  // namespace tavlet::app
