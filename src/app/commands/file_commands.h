#pragma once
// Small file commands: tracking events, binary writes and the editor's
// diagnostic line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_body.h"

namespace tavlet::app {

struct GetTrackingEventsArgs {
  std::optional<std::string> dir_path;  // else the current session, else the projects folder
};
// The session's tracking events as stored, or an empty list.
Answer cmd_get_tracking_events(AppState& state, const GetTrackingEventsArgs& args);

struct WriteBinaryFileArgs {
  std::string path;
  std::vector<uint8_t> data;
};
Answer cmd_write_binary_file(AppState& state, const WriteBinaryFileArgs& args);  // null

struct LogNleAppendArgs {
  std::string msg;
};
// Prints "[NLE_DEBUG] {msg}" on standard output; null.
Answer cmd_log_nle_append(AppState& state, const LogNleAppendArgs& args);

}  // namespace tavlet::app
