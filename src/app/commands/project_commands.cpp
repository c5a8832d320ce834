#include "app/commands/project_commands.h"

namespace tavlet::app {

Answer cmd_save_project_data(AppState& state, const SaveProjectDataArgs& args) {
  return not_available("save_project_data");
}

Answer cmd_load_project_data(AppState& state, const LoadProjectDataArgs& args) {
  return not_available("load_project_data");
}

Answer cmd_duplicate_project(AppState& state, const DuplicateProjectArgs& args) {
  return not_available("duplicate_project");
}

Answer cmd_delete_project_session(AppState& state, const DeleteProjectSessionArgs& args) {
  return not_available("delete_project_session");
}

Answer cmd_reveal_project_in_explorer(AppState& state, const RevealProjectInExplorerArgs& args) {
  return not_available("reveal_project_in_explorer");
}

Answer cmd_list_recent_projects(AppState& state) { return not_available("list_recent_projects"); }

Answer cmd_append_imported_video(AppState& state, const AppendImportedVideoArgs& args) {
  return not_available("append_imported_video");
}

Answer cmd_append_recorded_session(AppState& state, const AppendRecordedSessionArgs& args) {
  return not_available("append_recorded_session");
}

Answer cmd_run_smart_trim(AppState& state, const RunSmartTrimArgs& args) {
  return not_available("run_smart_trim");
}

}  // namespace tavlet::app
