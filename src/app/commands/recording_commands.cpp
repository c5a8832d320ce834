#include "app/commands/recording_commands.h"

#include "app/recording/recording_bodies.h"
#include "app/recording/recording_notices.h"

namespace tavlet::app {

Answer cmd_prepare_recording(AppState& state, const PrepareRecordingArgs& args) {
  return prepare_recording_body(state, args.config);
}

Answer cmd_start_recording(AppState& state, const StartRecordingArgs& args) {
  return start_recording_body(state, args.config);
}

Answer cmd_stop_recording(AppState& state) { return stop_recording_body(state); }

Answer cmd_pause_recording(AppState& state) { return pause_recording_body(state); }

Answer cmd_resume_recording(AppState& state) { return resume_recording_body(state); }

Answer cmd_take_recording_notices(AppState&) {
  // The start-up's finishing of cut-short recordings takes as long as copying
  // their videos; its notices come with a later call when it takes longer.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::string& notice : take_recording_notices(std::chrono::seconds(20))) list.push_back(std::move(notice));
  return AnswerJson(std::move(list));
}

}  // namespace tavlet::app
