#include "app/commands/media_commands.h"

#include <chrono>
#include <cmath>
#include <filesystem>

#include "app/recording/finalize.h"
#include "app/recording/screen_finish.h"
#include "app/recording/session_mixes.h"
#include "app/recording/session_video_length.h"
#include "app/served/audio_waveform.h"
#include "app/served/session_folder_choice.h"
#include "base/log.h"
#include "capture/session_files.h"
#include "tools/ffmpeg_locator.h"
#include "tools/media_probe.h"

namespace tavlet::app {
namespace {

const Logger kLog{"Tavlet"};

}  // namespace

Answer cmd_get_audio_waveform(AppState& state, const GetAudioWaveformArgs& args) {
  const std::string folder = choose_session_folder(args.dir_path, state.current_session_dir.get());
  WaveformRequest request;
  request.count = args.num_peaks.value_or(kDefaultWaveformPeaks);
  request.start_ms = args.start_ms;
  request.end_ms = args.end_ms;
  auto values = session_waveform(folder, request);
  if (!values) return std::unexpected(std::move(values.error()));
  AnswerJson answer = AnswerJson::array();
  answer.get_ref<AnswerJson::array_t&>().reserve(values->size());
  for (float value : *values) answer.push_back(std::round(double{value} * 1000.0) / 1000.0);
  return answer;
}

Answer cmd_get_video_duration_cmd(AppState& state, const GetVideoDurationArgs& args) {
  // The editor measures a session's video when it opens the session: one whose
  // recording was cut short gets its video made first.
  const std::filesystem::path video(args.video_path);
  const auto began = std::chrono::steady_clock::now();
  const bool session_video = video.filename() == capture::kRawScreenFile || video.filename() == kMuxedVideoFile;
  if (session_video) {
    finish_session_being_opened(video.parent_path(), tools::find_ffmpeg());
    // One that lost its mixed video gets it made again; the editor swaps it in when it is ready.
    begin_remaking_mixed_video(video.parent_path());
  }
  // A finished screen video tells its length itself: the editor opening after
  // a stop does not wait for a probe process on a busy machine.
  bool from_header = false;
  auto seconds = session_video_seconds(video, &from_header);
  if (session_video) {
    // Part of the wait between a stop and the editor's first frame.
    kLog.info("Measured the session video '{}' in {} ms{}", args.video_path,
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count(),
              from_header ? " (from its header)" : "");
  }
  if (!seconds) return std::unexpected(std::move(seconds.error()));
  if (!std::isfinite(*seconds)) return nullptr;
  return *seconds;
}

}  // namespace tavlet::app
