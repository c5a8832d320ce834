#include "app/commands/media_commands.h"

#include <cmath>

#include "app/served/audio_waveform.h"
#include "app/served/session_folder_choice.h"
#include "tools/media_probe.h"

namespace tavlet::app {

Answer cmd_get_audio_waveform(AppState& state, const GetAudioWaveformArgs& args) {
  const std::string folder = choose_session_folder(args.dir_path, state.current_session_dir.get());
  AnswerJson answer = AnswerJson::array();
  for (float peak : session_waveform(folder, args.num_peaks.value_or(kDefaultWaveformPeaks))) {
    answer.push_back(json_f32(peak));
  }
  return answer;
}

Answer cmd_get_video_duration_cmd(AppState& state, const GetVideoDurationArgs& args) {
  auto seconds = tools::get_video_duration(args.video_path);
  if (!seconds) return std::unexpected(std::move(seconds.error()));
  if (!std::isfinite(*seconds)) return nullptr;
  return *seconds;
}

}  // namespace tavlet::app
