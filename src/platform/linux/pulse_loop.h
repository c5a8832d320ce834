#pragma once
// One connection to a PulseAudio server on its own threaded main loop, shared
// by the device lists and the record streams. Every call into libpulse for
// this connection happens with the loop locked (LoopLock); libpulse callbacks
// run on the loop's thread, already locked, and wake waiters with signal().
#include <pulse/pulseaudio.h>

#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace tavlet::platform::pulse {

class Connection {
 public:
  // Starts a loop and connects (never autospawns a server). Fails with the
  // server's error text when the context cannot become ready.
  static Result<std::unique_ptr<Connection>> open(const std::optional<std::string>& server);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }
  // The context's last error as text (loop locked).
  std::string last_error() const;
  // False once the context has failed or been terminated (loop locked).
  bool alive() const;

 private:
  Connection() = default;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

// With the loop locked: waits until `operation` has finished (its callback
// must signal the loop) or the context has died; releases the operation.
// False when the operation could not be started or the context died.
bool wait_for(const Connection& connection, pa_operation* operation);

}  // namespace tavlet::platform::pulse
