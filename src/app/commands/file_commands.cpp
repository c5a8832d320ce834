#include "app/commands/file_commands.h"

#include "base/log.h"

namespace tavlet::app {

Answer cmd_get_tracking_events(AppState& state, const GetTrackingEventsArgs& args) {
  return not_available("get_tracking_events");
}

Answer cmd_write_binary_file(AppState& state, const WriteBinaryFileArgs& args) {
  return not_available("write_binary_file");
}

Answer cmd_log_nle_append(AppState& state, const LogNleAppendArgs& args) {
  Logger{"NLE_DEBUG"}.info("{}", args.msg);
  return nullptr;
}

}  // namespace tavlet::app
