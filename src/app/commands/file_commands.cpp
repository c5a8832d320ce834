/*
 * Command bodies for small file tasks: reading a session's tracking events, writing binary data
 * into a session, and logging the editor's diagnostic lines. Folder choice and write checks live
 * in the served helpers, and these bodies hand them the current session.
 */
#include "app/commands/file_commands.h"

#include <filesystem>
#include <vector>

#include "app/served/binary_file_write.h"
#include "app/served/session_folder_choice.h"
#include "base/log.h"
#include "tracking/tracking_packed.h"
#include "tracking/tracking_side_file.h"
#include "project/project_paths.h"

namespace tavlet::app {

Answer cmd_get_tracking_events(AppState& state, const GetTrackingEventsArgs& args) {
  const std::string folder = choose_session_folder(args.dir_path, state.current_session_dir.get());
  // A recording that was killed left its events in the side file only.
  tracking::recover_tracking_file(folder + "/tracking_events.json");
  return encoded_answer(tracking::load_tracking_file_answer(folder + "/tracking_events.json"));
}

Answer cmd_write_binary_file(AppState& state, const WriteBinaryFileArgs& args) {
  std::optional<std::string> session;
  // The current session path is passed only when a recording folder is set; otherwise the write
  // helper gets none.
  if (state.current_session_dir) session = state.current_session_dir->get();
  auto written = write_session_binary_file(args.path, args.data, session);
  if (!written) return std::unexpected(std::move(written.error()));
  return nullptr;
}

Answer cmd_log_nle_append(AppState& state, const LogNleAppendArgs& args) {
  Logger{"NLE_DEBUG"}.info("{}", args.msg);
  return nullptr;
}

}  // namespace tavlet::app
