#pragma once
// The one door between the pages and the native side: a named command with a
// JSON payload, answered exactly once with compact JSON or an error text.
#include <functional>
#include <string>

#include "app/app_state.h"
#include "base/result.h"

namespace tavlet::app {

struct CommandRequest {
  std::string command;     // compared byte for byte
  std::string args_json;   // the payload: usually a JSON object keyed by camelCase names
  bool args_are_bytes = false;  // the page sent a raw byte payload instead of JSON
  std::string window_label;     // label of the calling window
};

// Success carries the compact JSON answer; failure the plain error text.
// Called exactly once, possibly from a worker thread; never for exit_app.
using Responder = std::function<void(tavlet::Result<std::string>)>;

// false: the name is not a command.
using Handled = bool;

// Serves one request. Synchronous commands run on the caller's (GUI) thread
// before this returns; asynchronous ones are queued on their bounded worker
// pool (see task_pools.h) and answer later.
// Every request is answered through `respond` (except exit_app), including an
// unknown name ("Command {} not found", return value false); the host must not
// answer again.
Handled dispatch(AppState& state, CommandRequest request, Responder respond);

std::string command_not_found_text(const std::string& command);

// The host registers how the process ends (exit_app). The handler receives the
// exit code and does not return an answer to the page.
void set_exit_handler(std::function<void(int exit_code)> handler);

// Asynchronous bodies keep a reference to `state`: it must live for the whole
// process (the host builds it once at start-up).

}  // namespace tavlet::app
