#pragma once
// Lists of what can be recorded: capture sources, audio inputs, webcams.
#include <optional>
#include <string>

#include "app/commands/command_body.h"

namespace tavlet::app {

// [{"id", "name", "source_type", "width", "height"}, ...]
Answer cmd_get_capture_sources(AppState& state);
// [{"id", "name", "device_type", "is_default"}, ...]
Answer cmd_get_audio_input_devices(AppState& state);
// [{"id", "name"}, ...]
Answer cmd_get_webcam_devices(AppState& state);

struct GetAudioLevelsArgs {
  std::optional<std::string> mic_device_id;  // as the recording takes it; none: no microphone
  std::optional<bool> system_audio;          // false when not given
};
// {"mic": peak or null, "system": peak or null}: the highest absolute sample
// (0..1) since the previous request, null for a source not measured. The
// first request after a pause opens the streams and answers nulls; they close
// again a few seconds after the last request. Never waits for the sound server.
Answer cmd_get_audio_levels(AppState& state, const GetAudioLevelsArgs& args);

}  // namespace tavlet::app
