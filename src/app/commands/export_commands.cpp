#include "app/commands/export_commands.h"

namespace tavlet::app {

Answer cmd_cancel_offline_export(AppState& state) { return not_available("cancel_offline_export"); }

Answer cmd_prepare_export_keyframes(AppState& state, const PrepareExportKeyframesArgs& args) {
  return not_available("prepare_export_keyframes");
}

Answer cmd_cleanup_export_keyframes(AppState& state, const CleanupExportKeyframesArgs& args) {
  return not_available("cleanup_export_keyframes");
}

Answer cmd_start_offline_export(AppState& state, const StartOfflineExportArgs& args) {
  return not_available("start_offline_export");
}

Answer cmd_export_video_session(AppState& state, const ExportVideoSessionArgs& args) {
  return not_available("export_video_session");
}

}  // namespace tavlet::app
