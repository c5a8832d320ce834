#pragma once
// Project library, appends and smart trim.
#include <optional>
#include <string>

#include "app/commands/command_body.h"
#include "smart_trim/smart_trim_command.h"

namespace tavlet::app {

struct SaveProjectDataArgs {
  std::string project_path;
  std::string project_json;
};
Answer cmd_save_project_data(AppState& state, const SaveProjectDataArgs& args);  // the path

struct LoadProjectDataArgs {
  std::string project_path;
};
Answer cmd_load_project_data(AppState& state, const LoadProjectDataArgs& args);  // {"path", "data"}

struct OpenRecordingAfreshArgs {
  std::string project_path;
};
// A damaged document's session opened as a fresh project: {"path", "data", "created", "damagedCopy"}
Answer cmd_open_recording_afresh(AppState& state, const OpenRecordingAfreshArgs& args);

struct DuplicateProjectArgs {
  std::string source_dir;
  std::optional<std::string> new_name;
};
Answer cmd_duplicate_project(AppState& state, const DuplicateProjectArgs& args);  // ProjectEntry

struct DeleteProjectSessionArgs {
  std::string session_dir;
};
Answer cmd_delete_project_session(AppState& state, const DeleteProjectSessionArgs& args);  // null

struct RevealProjectInExplorerArgs {
  std::string path;
};
Answer cmd_reveal_project_in_explorer(AppState& state, const RevealProjectInExplorerArgs& args);  // null

Answer cmd_list_recent_projects(AppState& state);  // [ProjectEntry, ...]

struct AppendImportedVideoArgs {
  std::string target_dir;
  std::string video_path;
};
Answer cmd_append_imported_video(AppState& state, const AppendImportedVideoArgs& args);  // seconds

struct AppendRecordedSessionArgs {
  std::string target_dir;
  std::string source_dir;
};
Answer cmd_append_recorded_session(AppState& state, const AppendRecordedSessionArgs& args);  // seconds

// Each value exactly as sent, or none; the body applies defaults and rounding.
using RunSmartTrimArgs = smart_trim::SmartTrimArgs;
// {"cuts": [...], "total_trimmed_ms", "total_accelerated_ms", "segments_count"}
Answer cmd_run_smart_trim(AppState& state, const RunSmartTrimArgs& args);

}  // namespace tavlet::app
