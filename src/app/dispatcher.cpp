#include "app/dispatcher.h"

#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "app/command_table.h"
#include "app/commands/app_commands.h"
#include "app/json_answer.h"
#include "app/record_reader_args.h"
#include "app/task_pools.h"

namespace tavlet::app {
namespace {

std::mutex exit_handler_mutex;
std::function<void(int)> exit_handler;

// Takes the arguments and runs the body; a body that throws is answered with
// the exception's text instead of unwinding into the host.
Answer serve(const CommandRow& row, AppState& state, const CommandRequest& request) {
  try {
    const auto payload = reader::parse_payload(request.command, request.args_json, request.args_are_bytes);
    if (!payload) return std::unexpected(payload.error());
    return row.serve(CommandCall{state, request.command, *payload, request.window_label});
  } catch (const std::exception& e) {
    return fail("{}", e.what());
  }
}

void serve_and_answer(const CommandRow& row, AppState& state, const CommandRequest& request,
                      const Responder& respond) {
  Answer answer = serve(row, state, request);
  if (row.mode == CommandMode::kNoAnswer) return;
  if (answer) {
    respond(encode_answer(*answer));
  } else {
    respond(std::unexpected(std::move(answer.error())));
  }
}

}  // namespace

void set_exit_handler(std::function<void(int)> handler) {
  std::lock_guard lock(exit_handler_mutex);
  exit_handler = std::move(handler);
}

void call_exit_handler(int exit_code) {
  std::function<void(int)> handler;
  {
    std::lock_guard lock(exit_handler_mutex);
    handler = exit_handler;
  }
  // Without a host there is no event loop to stop: end the process directly.
  if (!handler) std::exit(exit_code);
  handler(exit_code);
}

std::string command_not_found_text(const std::string& command) {
  return fmt::format("Command {} not found", command);
}

Handled dispatch(AppState& state, CommandRequest request, Responder respond) {
  const CommandRow* row = find_command(request.command);
  if (row == nullptr) {
    respond(std::unexpected(command_not_found_text(request.command)));
    return false;
  }
  if (row->mode != CommandMode::kAsync) {
    serve_and_answer(*row, state, request, respond);
    return true;
  }
  // Each kind of work has its own bounded pool: a flood of one kind queues
  // instead of starting a thread (and an FFmpeg) per request, and a short
  // probe never waits behind an export.
  const std::string command = request.command;
  const bool queued = post_to_pool(row->pool, [row, &state, request = std::move(request), respond]() {
    serve_and_answer(*row, state, request, respond);
  });
  if (!queued) respond(fail("Failed to start command {}: no worker thread could be started", command));
  return true;
}

}  // namespace tavlet::app
