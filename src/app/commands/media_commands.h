#pragma once
// Media services for the editor: the audio waveform and a video's duration.
#include <cstdint>
#include <optional>
#include <string>

#include "app/commands/command_body.h"

namespace tavlet::app {

struct GetAudioWaveformArgs {
  std::optional<std::string> dir_path;  // else the current session, else the projects folder
  std::optional<uint64_t> num_peaks;    // 120 when not given
};
// A list of 32-bit floats from 0.05 to 1.0 (write them with json_f32).
Answer cmd_get_audio_waveform(AppState& state, const GetAudioWaveformArgs& args);

struct GetVideoDurationArgs {
  std::string video_path;
};
// Seconds as a number (null when not finite).
Answer cmd_get_video_duration_cmd(AppState& state, const GetVideoDurationArgs& args);

}  // namespace tavlet::app
