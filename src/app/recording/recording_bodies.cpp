#include "app/recording/recording_bodies.h"

#include "app/recording/recording_controller.h"
#include "app/recording/session_folder.h"
#include "app/recording/storage_folders.h"
#include "app/served/session_admission.h"
#include "app/startup.h"

namespace tavlet::app {
namespace {

template <class T>
Answer as_answer(Result<T> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  if constexpr (std::is_void_v<T>) {
    return nullptr;
  } else {
    return AnswerJson(std::move(*result));
  }
}

Result<RecordingController*> controller_of(AppState& state) {
  if (!state.recording) return fail("Recording is not available in this build");
  return state.recording.get();
}

}  // namespace

Answer prepare_recording_body(AppState& state, const RecordingConfig& config) {
  auto controller = controller_of(state);
  if (!controller) return std::unexpected(controller.error());
  // Never into home itself, a hidden folder or the program's own folder: the
  // page could then write next to the user's settings through the session.
  if (auto root = check_recording_root(config.output_path); !root) return std::unexpected(root.error());
  auto dir = (*controller)->prepare(config);
  // The page plays the session from this folder, which may lie outside the
  // standard folders (a storage folder of the user's choice).
  if (auto app = global_app_handle(); dir && app) app->allow_session_folder(*dir);
  // A folder of the user's choice joins the library's list of storage folders.
  if (dir && !config.output_path.empty()) remember_storage_folder(session_root(config.output_path));
  return as_answer(std::move(dir));
}

Answer start_recording_body(AppState& state, const RecordingConfig& config) {
  auto controller = controller_of(state);
  if (!controller) return std::unexpected(controller.error());
  return as_answer((*controller)->start(config));
}

Answer pause_recording_body(AppState& state) {
  auto controller = controller_of(state);
  if (!controller) return std::unexpected(controller.error());
  return as_answer((*controller)->pause());
}

Answer resume_recording_body(AppState& state) {
  auto controller = controller_of(state);
  if (!controller) return std::unexpected(controller.error());
  return as_answer((*controller)->resume());
}

Answer stop_recording_body(AppState& state) {
  auto controller = controller_of(state);
  if (!controller) return std::unexpected(controller.error());
  return as_answer((*controller)->stop());
}

}  // namespace tavlet::app
