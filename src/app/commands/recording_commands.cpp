#include "app/commands/recording_commands.h"

namespace tavlet::app {

Answer cmd_prepare_recording(AppState& state, const PrepareRecordingArgs& args) {
  return not_available("prepare_recording");
}

Answer cmd_start_recording(AppState& state, const StartRecordingArgs& args) {
  return not_available("start_recording");
}

Answer cmd_stop_recording(AppState& state) { return not_available("stop_recording"); }

Answer cmd_pause_recording(AppState& state) { return not_available("pause_recording"); }

Answer cmd_resume_recording(AppState& state) { return not_available("resume_recording"); }

}  // namespace tavlet::app
