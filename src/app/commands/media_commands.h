#pragma once
// Media services for the editor: the audio waveform and a video's duration.
#include <cstdint>
#include <optional>
#include <string>

#include "app/commands/command_body.h"

namespace tavlet::app {

struct GetAudioWaveformArgs {
  std::optional<std::string> dir_path;  // else the current session, else the projects folder
  std::optional<uint64_t> num_peaks;    // 120 when not given; at most 4,000,000
  std::optional<double> start_ms;       // the stretch of recording time: 0 when not given
  std::optional<double> end_ms;         // the recording's end when not given
};
// numPeaks values from 0.05 to 1.0 (0 after the recording's end), each for an
// equal part of the stretch, rounded to thousandths: an hour in 10 ms steps
// is 360,000 values, and the page draws no finer than that.
Answer cmd_get_audio_waveform(AppState& state, const GetAudioWaveformArgs& args);

struct GetVideoDurationArgs {
  std::string video_path;
};
// Seconds as a number (null when not finite).
Answer cmd_get_video_duration_cmd(AppState& state, const GetVideoDurationArgs& args);

}  // namespace tavlet::app
