#pragma once
// Lists of what can be recorded: capture sources, audio inputs, webcams.
#include "app/commands/command_body.h"

namespace tavlet::app {

// [{"id", "name", "source_type", "width", "height"}, ...]
Answer cmd_get_capture_sources(AppState& state);
// [{"id", "name", "device_type", "is_default"}, ...]
Answer cmd_get_audio_input_devices(AppState& state);
// [{"id", "name"}, ...]
Answer cmd_get_webcam_devices(AppState& state);

}  // namespace tavlet::app
