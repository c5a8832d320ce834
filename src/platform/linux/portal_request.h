#pragma once
// The desktop portals' common exchange over sd-bus, shared by the screen-cast
// and the global-shortcuts clients. Each portal step is a method call that
// answers with a request object at once; the step's outcome comes later as the
// Response signal of that object (0 done, 1 cancelled by the user, 2 ended
// otherwise). The signal is subscribed before the call, at the path the portal
// derives from our unique bus name and a token we choose, so it cannot be missed.
// Internal to the Linux layer; a Portal is used by one thread at a time.
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen_cast.h"

namespace tavlet::platform::portal {

inline constexpr const char* kService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPath = "/org/freedesktop/portal/desktop";

struct BusClose {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using BusPtr = std::unique_ptr<sd_bus, BusClose>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotUnref>;

// The portal failures are those of the screen cast (CastFailure names no
// screen-specific case).
template <class T>
using Result = std::expected<T, CastError>;

class BusError {
 public:
  BusError() = default;
  ~BusError() { sd_bus_error_free(&error_); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  sd_bus_error* get() { return &error_; }
  bool named(const char* name) const { return sd_bus_error_has_name(&error_, name); }
  std::string text(int code) const {
    if (error_.message != nullptr && *error_.message != '\0') return error_.message;
    if (error_.name != nullptr) return error_.name;
    return std::strerror(code < 0 ? -code : code);
  }

 private:
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

bool timed_out(int code, const BusError& error);

// A failed method call of `step`.
CastError step_error(std::string_view step, int code, const BusError& error);

std::unexpected<CastError> fail(CastFailure kind, std::string reason);

uint64_t to_usec(std::chrono::milliseconds duration);

// A read or skip of a message part failed: the answer was not what the portal
// documents.
CastError malformed(std::string_view step, int code);

// Walks an a{sv} at the read position; `entry` is handed each key with the
// message at that key's variant and must read or skip the variant.
int read_vardict(sd_bus_message* message, const std::function<int(std::string_view, sd_bus_message*)>& entry);

// Reads a variant holding `signature` into `read` (with the variant entered),
// or skips it when it holds anything else.
int read_variant(sd_bus_message* message, const char* signature, const std::function<int(sd_bus_message*)>& read);

// A string or object-path variant into `out`; other variants are skipped.
int read_string_variant(sd_bus_message* message, std::string& out);

// Waits until the bus has something to process, `timeout` passes (0) or
// `interrupt_fd` (when >= 0) becomes readable (-ECANCELED).
int wait_bus(sd_bus* bus, int interrupt_fd, uint64_t timeout_usec);

// The words a failed step is reported in.
struct PortalWords {
  std::string_view name;       // "screen-cast": "no screen-cast portal answers ..."
  std::string_view cancelled;  // the user closed the portal's dialog
  std::string_view refused;    // the portal answered 2; the step and code follow
};

class Portal {
 public:
  Portal(BusPtr bus, std::string sender, const char* interface, PortalWords words,
         std::chrono::milliseconds call_timeout);

  sd_bus* bus() const { return bus_.get(); }
  BusPtr release() { return std::move(bus_); }
  // A readable descriptor that ends every wait early (-1: none).
  void set_interrupt_fd(int fd) { interrupt_fd_ = fd; }

  Result<uint32_t> property(const char* name);

  // Calls a method of the interface whose reply is a request and waits for
  // the request's Response; `append` adds the arguments before the options
  // and `options` the entries after handle_token. The answer's results follow
  // its code in the returned message.
  Result<MessagePtr> request(std::string_view step, const char* method,
                             const std::function<int(sd_bus_message*)>& append,
                             const std::function<int(sd_bus_message*)>& options,
                             std::chrono::milliseconds response_timeout);

  // CreateSession with a session token of our own; the session's handle.
  Result<std::string> create_session();

 private:
  struct PendingResponse;
  Result<void> wait_for(const PendingResponse& pending, std::chrono::milliseconds timeout);

  BusPtr bus_;
  std::string sender_;
  const char* interface_;
  PortalWords words_;
  std::chrono::milliseconds call_timeout_;
  int interrupt_fd_ = -1;
};

// Connects to the session bus for `interface`'s portal.
Result<Portal> open_portal(const char* interface, PortalWords words, std::chrono::milliseconds call_timeout);

// Ends a portal session; nothing waits for the answer (the bus flushes on close).
void close_session(sd_bus* bus, const std::string& handle);

// Closes a session that was created but could not be completed.
struct SessionGuard {
  sd_bus* bus = nullptr;
  std::string handle;
  ~SessionGuard() { close_session(bus, handle); }
};

}  // namespace tavlet::platform::portal
