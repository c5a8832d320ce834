#pragma once
// Recording commands: prepare, start, stop, pause and resume.
#include "app/commands/command_body.h"
#include "app/records/recording_config.h"

namespace tavlet::app {

struct PrepareRecordingArgs {
  RecordingConfig config;
};
Answer cmd_prepare_recording(AppState& state, const PrepareRecordingArgs& args);  // session folder

struct StartRecordingArgs {
  RecordingConfig config;
};
Answer cmd_start_recording(AppState& state, const StartRecordingArgs& args);  // null

Answer cmd_stop_recording(AppState& state);    // "Recording stopped, processing in background"
Answer cmd_pause_recording(AppState& state);   // "recording_paused"
Answer cmd_resume_recording(AppState& state);  // "recording_resumed"
// The notices about recordings cut short (texts for the page), each given once.
Answer cmd_take_recording_notices(AppState& state);

}  // namespace tavlet::app
