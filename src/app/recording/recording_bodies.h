#pragma once
// The bodies of the five recording commands over AppState's recording
// controller; refusals of the recording rules are the commands' error texts.
// The tray's handlers call the controller directly and drop a refusal.
#include "app/commands/command_body.h"
#include "app/records/recording_config.h"

namespace tavlet::app {

Answer prepare_recording_body(AppState& state, const RecordingConfig& config);  // the session folder
Answer start_recording_body(AppState& state, const RecordingConfig& config);    // null
Answer pause_recording_body(AppState& state);                                   // "recording_paused"
Answer resume_recording_body(AppState& state);                                  // "recording_resumed"
Answer stop_recording_body(AppState& state);  // "Recording stopped, processing in background"

}  // namespace tavlet::app
