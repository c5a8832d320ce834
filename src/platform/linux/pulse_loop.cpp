/*
 * Opens a PulseAudio context on a threaded main loop and waits, with the loop locked, until the
 * context is ready or has failed; the destructor tears both down. The state callback only signals
 * the loop. That wakes whichever thread sleeps in pa_threaded_mainloop_wait, and wait_for reuses
 * the same wake-up to recheck an operation until it ends or the context dies.
 */
#include "platform/linux/pulse_loop.h"

namespace tavlet::platform::pulse {
namespace {

void on_context_state(pa_context*, void* userdata) {
  // Runs on the loop thread; a bare wake-up is enough because each waiter rereads the state it
  // waits for.
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

}  // namespace

Result<std::unique_ptr<Connection>> Connection::open(const std::optional<std::string>& server) {
  std::unique_ptr<Connection> connection(new Connection());
  connection->loop_ = pa_threaded_mainloop_new();
  if (connection->loop_ == nullptr) return fail("cannot create the PulseAudio main loop");
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection->loop_);
  connection->context_ = pa_context_new(api, "Tavlet");
  if (connection->context_ == nullptr) return fail("cannot create a PulseAudio context");
  pa_context_set_state_callback(connection->context_, on_context_state, connection->loop_);
  if (pa_threaded_mainloop_start(connection->loop_) < 0) return fail("cannot start the PulseAudio main loop");

  // The loop thread is already running, so connecting and polling the state need the lock;
  // pa_threaded_mainloop_wait releases it while it sleeps.
  LoopLock lock(connection->loop_);
  if (pa_context_connect(connection->context_, server ? server->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN,
                         nullptr) < 0) {
    return fail("cannot connect to the sound server: {}", connection->last_error());
  }
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(connection->context_);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) {
      return fail("cannot connect to the sound server: {}", connection->last_error());
    }
    pa_threaded_mainloop_wait(connection->loop_);
  }
  return connection;
}

// Also runs on a half-built connection left by a failed open(), so a null loop or context is
// skipped.
Connection::~Connection() {
  if (loop_ != nullptr) {
    pa_threaded_mainloop_lock(loop_);
    if (context_ != nullptr) {
      // The callback is cleared before disconnecting, so no state change signals a loop that is
      // about to be freed.
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }
}

std::string Connection::last_error() const { return pa_strerror(pa_context_errno(context_)); }

bool Connection::alive() const { return PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); }

bool wait_for(const Connection& connection, pa_operation* operation) {
  if (operation == nullptr) return false;
  bool finished = true;
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
    if (!connection.alive()) {
      pa_operation_cancel(operation);
      finished = false;
      break;
    }
    pa_threaded_mainloop_wait(connection.loop());
  }
  // An operation cancelled elsewhere also counts as unfinished, not only one cancelled above.
  if (pa_operation_get_state(operation) == PA_OPERATION_CANCELLED) finished = false;
  pa_operation_unref(operation);
  return finished;
}

}  // namespace tavlet::platform::pulse
