/*
 * Thin command bodies over the exporter. Cancel and the two keyframe-proxy commands pass the
 * session folder through and answer null or the proxy path. Both exports first read the raw config
 * into the exporter's own record and only then start work. A config that fails to read is answered
 * as invalid arguments naming the field and the command. Any failure from the exporter itself is
 * passed on as its own error text.
 */
#include "app/commands/export_commands.h"

#include "app/record_reader_args.h"
#include "export/direct_export.h"
#include "export/export_records.h"
#include "export/keyframe_proxy.h"
#include "export/offline_export.h"

namespace tavlet::app {

Answer cmd_cancel_offline_export(AppState& state) {
  exporter::cancel_offline_export();
  return nullptr;
}

Answer cmd_prepare_export_keyframes(AppState& state, const PrepareExportKeyframesArgs& args) {
  auto proxy = exporter::prepare_keyframe_proxy(args.session_dir);
  if (!proxy) return std::unexpected(std::move(proxy.error()));
  return *proxy;
}

Answer cmd_cleanup_export_keyframes(AppState& state, const CleanupExportKeyframesArgs& args) {
  exporter::cleanup_keyframe_proxy(args.session_dir);
  return nullptr;
}

Answer cmd_start_offline_export(AppState& state, const StartOfflineExportArgs& args) {
  // The record is read before anything else happens.
  auto config = exporter::read_offline_export_config(args.config);
  if (!config) return std::unexpected(reader::invalid_args("config", "start_offline_export", config.error()));
  auto output = exporter::start_offline_export(*config);
  if (!output) return std::unexpected(std::move(output.error()));
  return *output;
}

Answer cmd_export_video_session(AppState& state, const ExportVideoSessionArgs& args) {
  auto config = exporter::read_export_config(args.config);
  if (!config) return std::unexpected(reader::invalid_args("config", "export_video_session", config.error()));
  // Progress goes out through the exporter's emitter while the transcode runs; the answer is the
  // exporter's output text.
  auto output = exporter::run_direct_export(*config, exporter::emit_export_progress);
  if (!output) return std::unexpected(std::move(output.error()));
  return *output;
}

}  // namespace tavlet::app
