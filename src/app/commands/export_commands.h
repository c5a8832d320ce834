#pragma once
// Export commands: the offline export, the direct transcode, the cancel flag
// and the all-keyframe proxy of a session video.
#include <string>

#include "app/commands/command_body.h"
#include "base/record_reader.h"

namespace tavlet::app {

Answer cmd_cancel_offline_export(AppState& state);  // null

struct PrepareExportKeyframesArgs {
  std::string session_dir;
};
Answer cmd_prepare_export_keyframes(AppState& state, const PrepareExportKeyframesArgs& args);  // proxy path

struct CleanupExportKeyframesArgs {
  std::string session_dir;
};
Answer cmd_cleanup_export_keyframes(AppState& state, const CleanupExportKeyframesArgs& args);  // null

// `config` is taken as it came; the export reads it into its own record
// (OfflineExportConfig, ExportConfig) with the record reader's texts.
struct StartOfflineExportArgs {
  reader::Json config;
};
Answer cmd_start_offline_export(AppState& state, const StartOfflineExportArgs& args);  // output path

struct ExportVideoSessionArgs {
  reader::Json config;
};
Answer cmd_export_video_session(AppState& state, const ExportVideoSessionArgs& args);  // text

}  // namespace tavlet::app
