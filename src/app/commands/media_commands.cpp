#include "app/commands/media_commands.h"

namespace tavlet::app {

Answer cmd_get_audio_waveform(AppState& state, const GetAudioWaveformArgs& args) {
  return not_available("get_audio_waveform");
}

Answer cmd_get_video_duration_cmd(AppState& state, const GetVideoDurationArgs& args) {
  return not_available("get_video_duration_cmd");
}

}  // namespace tavlet::app
