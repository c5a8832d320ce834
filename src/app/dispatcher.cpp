#include "app/dispatcher.h"

#include <mutex>
#include <utility>

namespace tavlet::app {

namespace {
std::mutex exit_handler_mutex;
std::function<void(int)> exit_handler;
}  // namespace

void set_exit_handler(std::function<void(int)> handler) {
  std::lock_guard lock(exit_handler_mutex);
  exit_handler = std::move(handler);
}

std::string command_not_found_text(const std::string& command) {
  return fmt::format("Command {} not found", command);
}

Handled dispatch(AppState& state, CommandRequest request, Responder respond) {
  respond(std::unexpected(command_not_found_text(request.command)));
  return false;
}

}  // namespace tavlet::app
