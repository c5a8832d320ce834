/*
 * Wraps the device lists from the capture and audio modules as command answers, and reads peak
 * levels from the state's level monitor when the app has one.
 */
#include "app/commands/device_commands.h"

#include "app/json_answer.h"
#include "audio/input_devices.h"
#include "audio/level_monitor.h"
#include "capture/capture_sources.h"
#include "capture/webcam_devices.h"

namespace tavlet::app {

Answer cmd_get_capture_sources(AppState& state) {
  return capture::capture_sources_json(capture::get_capture_sources());
}

Answer cmd_get_audio_input_devices(AppState& state) {
  return audio::to_json(audio::get_audio_input_devices());
}

Answer cmd_get_webcam_devices(AppState& state) { return capture::to_json(capture::list_webcams()); }

Answer cmd_get_audio_levels(AppState& state, const GetAudioLevelsArgs& args) {
  // Both keys are set to null from the start, so the answer has the same shape whether or not a
  // level monitor exists or a source is measured.
  AnswerJson answer = AnswerJson::object();
  answer["mic"] = nullptr;
  answer["system"] = nullptr;
  if (!state.level_monitor) return answer;
  const audio::AudioLevels levels =
      state.level_monitor->read({.mic_device_id = args.mic_device_id, .system_audio = args.system_audio.value_or(false)});
  if (levels.mic) answer["mic"] = json_f32(*levels.mic);
  if (levels.system) answer["system"] = json_f32(*levels.system);
  return answer;
}

}  // namespace tavlet::app
