// The screen-cast portal over sd-bus. Each portal step is a method call that
// answers with a request object at once; the step's outcome comes later as the
// Response signal of that object (0 done, 1 cancelled by the user, 2 ended
// otherwise). The signal is subscribed before the call, at the path the portal
// derives from our unique bus name and a token we choose, so it cannot be missed.
#include "platform/screen_cast.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "platform/clock.h"

namespace tavlet::platform {
namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr uint32_t kMonitorSource = 1;
// Kept until the user revokes the permission, so later takes skip the dialog.
constexpr uint32_t kPersistUntilRevoked = 2;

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

template <class T>
using CastResult = std::expected<T, CastError>;

std::unexpected<CastError> cast_fail(CastFailure kind, std::string reason) {
  return std::unexpected(CastError{kind, std::move(reason)});
}

uint64_t to_usec(std::chrono::milliseconds duration) {
  return static_cast<uint64_t>(std::max<int64_t>(duration.count(), 1)) * 1000;
}

bool timed_out(int code, const BusError& error) {
  return code == -ETIMEDOUT || error.named(SD_BUS_ERROR_NO_REPLY) || error.named(SD_BUS_ERROR_TIMEOUT);
}

CastError step_error(std::string_view step, int code, const BusError& error) {
  if (timed_out(code, error)) return {CastFailure::TimedOut, fmt::format("the portal did not answer {} in time", step)};
  return {CastFailure::Failed, fmt::format("the portal's {} failed: {}", step, error.text(code))};
}

// Request tokens unique within the process; the portal puts them into paths.
std::string next_token() {
  static std::atomic<uint32_t> counter{0};
  return fmt::format("tavlet_{}_{}", ::getpid(), counter.fetch_add(1) + 1);
}

// A read or skip of a message part failed: the answer was not what the portal
// documents.
CastError malformed(std::string_view step, int code) {
  return {CastFailure::Failed, fmt::format("the portal's answer to {} could not be read: {}", step, std::strerror(-code))};
}

// Walks an a{sv} at the read position; `entry` is handed each key with the
// message at that key's variant and must read or skip the variant.
int read_vardict(sd_bus_message* message, const std::function<int(std::string_view, sd_bus_message*)>& entry) {
  int r = sd_bus_message_enter_container(message, 'a', "{sv}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read(message, "s", &key)) < 0) return r;
    if ((r = entry(key, message)) < 0) return r;
    if ((r = sd_bus_message_exit_container(message)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(message);
}

// Reads a variant holding `signature` into `read` (with the variant entered),
// or skips it when it holds anything else.
int read_variant(sd_bus_message* message, const char* signature, const std::function<int(sd_bus_message*)>& read) {
  const char* contents = nullptr;
  int r = sd_bus_message_peek_type(message, nullptr, &contents);
  if (r < 0) return r;
  if (contents == nullptr || std::strcmp(contents, signature) != 0) return sd_bus_message_skip(message, "v");
  if ((r = sd_bus_message_enter_container(message, 'v', signature)) < 0) return r;
  if ((r = read(message)) < 0) return r;
  return sd_bus_message_exit_container(message);
}

int read_string_variant(sd_bus_message* message, std::string& out) {
  return read_variant(message, "s", [&](sd_bus_message* m) {
    const char* text = nullptr;
    int r = sd_bus_message_read(m, "s", &text);
    if (r >= 0 && text != nullptr) out = text;
    return r;
  });
}

struct StreamInfo {
  bool found = false;
  uint32_t node_id = 0;
  int32_t width_px = 0;
  int32_t height_px = 0;
};

// streams: a(ua{sv}); the first stream is the monitor (only one was asked for).
int read_streams(sd_bus_message* message, StreamInfo& stream) {
  return read_variant(message, "a(ua{sv})", [&](sd_bus_message* m) {
    int r = sd_bus_message_enter_container(m, 'a', "(ua{sv})");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'r', "ua{sv}")) > 0) {
      uint32_t node = 0;
      if ((r = sd_bus_message_read(m, "u", &node)) < 0) return r;
      StreamInfo info{true, node, 0, 0};
      r = read_vardict(m, [&](std::string_view key, sd_bus_message* inner) {
        if (key != "size") return sd_bus_message_skip(inner, "v");
        return read_variant(inner, "(ii)", [&](sd_bus_message* v) {
          return sd_bus_message_read(v, "(ii)", &info.width_px, &info.height_px);
        });
      });
      if (r < 0) return r;
      if (!stream.found) stream = info;
      if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
  });
}

struct PendingResponse {
  bool answered = false;
  uint32_t code = 0;
  MessagePtr message;
};

int on_response(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto* pending = static_cast<PendingResponse*>(userdata);
  uint32_t code = 2;
  if (sd_bus_message_read(message, "u", &code) < 0) code = 2;
  pending->code = code;
  pending->message.reset(sd_bus_message_ref(message));
  pending->answered = true;
  return 0;
}

class Portal {
 public:
  Portal(BusPtr bus, std::string sender, const CastOptions& options)
      : bus_(std::move(bus)), sender_(std::move(sender)), options_(options) {}

  sd_bus* bus() const { return bus_.get(); }
  BusPtr release() { return std::move(bus_); }

  CastResult<uint32_t> property(const char* name) {
    BusError error;
    uint32_t value = 0;
    int r = sd_bus_get_property_trivial(bus_.get(), kPortalService, kPortalPath, kScreenCast, name, error.get(), 'u',
                                        &value);
    if (r >= 0) return value;
    if (timed_out(r, error)) return cast_fail(CastFailure::TimedOut, "the screen-cast portal did not answer in time");
    return cast_fail(CastFailure::NoPortal,
                     fmt::format("no screen-cast portal answers on the session bus ({})", error.text(r)));
  }

  // Calls a ScreenCast method whose reply is a request and waits for the
  // request's Response; `append` adds the arguments before the options and
  // `options` the entries after handle_token. The answer's results follow its
  // code in the returned message.
  CastResult<MessagePtr> request(std::string_view step, const char* method,
                                 const std::function<int(sd_bus_message*)>& append,
                                 const std::function<int(sd_bus_message*)>& options,
                                 std::chrono::milliseconds response_timeout) {
    const std::string token = next_token();
    const std::string path = fmt::format("{}/request/{}/{}", kPortalPath, sender_, token);
    PendingResponse pending;
    sd_bus_slot* raw_slot = nullptr;
    int r = sd_bus_match_signal(bus_.get(), &raw_slot, nullptr, path.c_str(), "org.freedesktop.portal.Request",
                                "Response", on_response, &pending);
    if (r < 0) return cast_fail(CastFailure::Failed, fmt::format("cannot watch the portal's answers: {}", std::strerror(-r)));
    SlotPtr slot(raw_slot);

    sd_bus_message* raw_call = nullptr;
    r = sd_bus_message_new_method_call(bus_.get(), &raw_call, kPortalService, kPortalPath, kScreenCast, method);
    MessagePtr call(raw_call);
    if (r >= 0) r = append(call.get());
    if (r >= 0) r = sd_bus_message_open_container(call.get(), 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(call.get(), "{sv}", "handle_token", "s", token.c_str());
    if (r >= 0) r = options(call.get());
    if (r >= 0) r = sd_bus_message_close_container(call.get());
    if (r < 0) return cast_fail(CastFailure::Failed, fmt::format("cannot build the portal's {}: {}", step, std::strerror(-r)));

    BusError error;
    sd_bus_message* raw_reply = nullptr;
    r = sd_bus_call(bus_.get(), call.get(), to_usec(options_.call_timeout), error.get(), &raw_reply);
    MessagePtr reply(raw_reply);
    if (r < 0) return std::unexpected(step_error(step, r, error));
    // Portals before version 0.9 chose the request path themselves.
    const char* handle = nullptr;
    SlotPtr other_slot;
    if (sd_bus_message_read(reply.get(), "o", &handle) >= 0 && handle != nullptr && path != handle) {
      sd_bus_slot* raw_other = nullptr;
      if (sd_bus_match_signal(bus_.get(), &raw_other, nullptr, handle, "org.freedesktop.portal.Request", "Response",
                              on_response, &pending) >= 0)
        other_slot.reset(raw_other);
    }
    if (auto waited = wait_for(pending, response_timeout); !waited) return std::unexpected(waited.error());
    switch (pending.code) {
      case 0:
        return std::move(pending.message);
      case 1:
        return cast_fail(CastFailure::Cancelled, "the screen-sharing dialog was closed without choosing a screen");
      default:
        return cast_fail(CastFailure::Refused, fmt::format("the desktop refused to share a screen (its answer to {} "
                                                           "was {})", step, pending.code));
    }
  }

  CastResult<int> open_pipewire_remote(const std::string& session) {
    BusError error;
    sd_bus_message* raw_reply = nullptr;
    sd_bus_message* raw_call = nullptr;
    int r = sd_bus_message_new_method_call(bus_.get(), &raw_call, kPortalService, kPortalPath, kScreenCast,
                                           "OpenPipeWireRemote");
    MessagePtr call(raw_call);
    if (r >= 0) r = sd_bus_message_append(call.get(), "oa{sv}", session.c_str(), 0);
    if (r >= 0) r = sd_bus_call(bus_.get(), call.get(), to_usec(options_.call_timeout), error.get(), &raw_reply);
    MessagePtr reply(raw_reply);
    if (r < 0) return std::unexpected(step_error("OpenPipeWireRemote", r, error));
    int fd = -1;
    if ((r = sd_bus_message_read(reply.get(), "h", &fd)) < 0) return std::unexpected(malformed("OpenPipeWireRemote", r));
    // The message owns its descriptor; the stream needs one of its own.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0) return cast_fail(CastFailure::Failed, fmt::format("cannot keep the PipeWire connection: {}",
                                                                    std::strerror(errno)));
    return own;
  }

 private:
  CastResult<void> wait_for(const PendingResponse& pending, std::chrono::milliseconds timeout) {
    const uint64_t deadline = qpc_now_ns() + static_cast<uint64_t>(timeout.count()) * 1'000'000;
    while (!pending.answered) {
      int r = sd_bus_process(bus_.get(), nullptr);
      if (r < 0) return cast_fail(CastFailure::Failed, fmt::format("the session bus went away: {}", std::strerror(-r)));
      if (r > 0) continue;
      const uint64_t now = qpc_now_ns();
      if (now >= deadline) return cast_fail(CastFailure::TimedOut, "the desktop did not answer the screen-cast request in time");
      r = sd_bus_wait(bus_.get(), (deadline - now + 999) / 1000);
      if (r < 0 && r != -EINTR)
        return cast_fail(CastFailure::Failed, fmt::format("the session bus went away: {}", std::strerror(-r)));
    }
    return {};
  }

  BusPtr bus_;
  std::string sender_;
  CastOptions options_;
};

class PortalSession final : public ScreenCastSession {
 public:
  PortalSession(BusPtr bus, std::string handle, int fd, StreamInfo stream, CastCursorMode cursor, std::string token)
      : bus_(std::move(bus)), handle_(std::move(handle)), fd_(fd), stream_(stream), cursor_(cursor),
        token_(std::move(token)) {}
  ~PortalSession() override {
    if (fd_ >= 0) ::close(fd_);
    close_session(bus_.get(), handle_);
  }

  int take_pipewire_fd() override { return std::exchange(fd_, -1); }
  uint32_t node_id() const override { return stream_.node_id; }
  int32_t width_px() const override { return stream_.width_px; }
  int32_t height_px() const override { return stream_.height_px; }
  CastCursorMode cursor_mode() const override { return cursor_; }
  const std::string& restore_token() const override { return token_; }

  // Ends the share; nothing waits for the answer (the bus flushes on close).
  static void close_session(sd_bus* bus, const std::string& handle) {
    if (bus == nullptr || handle.empty()) return;
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, kPortalService, handle.c_str(), "org.freedesktop.portal.Session",
                                       "Close") < 0)
      return;
    MessagePtr call(raw);
    sd_bus_message_set_expect_reply(call.get(), 0);
    sd_bus_send(bus, call.get(), nullptr);
  }

 private:
  BusPtr bus_;
  std::string handle_;
  int fd_ = -1;
  StreamInfo stream_;
  CastCursorMode cursor_;
  std::string token_;
};

// Closes a session that was created but could not be completed.
struct SessionGuard {
  sd_bus* bus = nullptr;
  std::string handle;
  ~SessionGuard() { PortalSession::close_session(bus, handle); }
};

}  // namespace

CastCursorMode choose_cursor_mode(uint32_t available) {
  for (CastCursorMode mode : {CastCursorMode::Metadata, CastCursorMode::Hidden, CastCursorMode::Embedded})
    if ((available & static_cast<uint32_t>(mode)) != 0) return mode;
  return CastCursorMode::None;
}

std::expected<std::unique_ptr<ScreenCastSession>, CastError> open_screen_cast(const CastOptions& options) {
  sd_bus* raw_bus = nullptr;
  int r = sd_bus_open_user(&raw_bus);
  BusPtr bus(raw_bus);
  if (r < 0) return cast_fail(CastFailure::NoPortal, fmt::format("no session bus to reach the screen-cast portal ({})",
                                                                 std::strerror(-r)));
  sd_bus_set_method_call_timeout(bus.get(), to_usec(options.call_timeout));
  const char* unique = nullptr;
  if ((r = sd_bus_get_unique_name(bus.get(), &unique)) < 0 || unique == nullptr)
    return cast_fail(CastFailure::NoPortal, fmt::format("the session bus gave no name ({})", std::strerror(-r)));
  // ":1.42" becomes "1_42" in request paths.
  std::string sender = unique[0] == ':' ? unique + 1 : unique;
  std::replace(sender.begin(), sender.end(), '.', '_');
  Portal portal(std::move(bus), std::move(sender), options);

  auto version = portal.property("version");
  if (!version) return std::unexpected(version.error());
  const uint32_t available = *version >= 2 ? portal.property("AvailableCursorModes").value_or(0) : 0;
  const CastCursorMode cursor = choose_cursor_mode(available);
  const bool persists = *version >= 4;

  const std::string session_token = next_token();
  std::string session_handle;
  auto created = portal.request(
      "CreateSession", "CreateSession", [](sd_bus_message*) { return 0; },
      [&](sd_bus_message* m) { return sd_bus_message_append(m, "{sv}", "session_handle_token", "s", session_token.c_str()); },
      options.call_timeout);
  if (!created) return std::unexpected(created.error());
  if ((r = read_vardict(created->get(), [&](std::string_view key, sd_bus_message* m) {
         return key == "session_handle" ? read_string_variant(m, session_handle) : sd_bus_message_skip(m, "v");
       })) < 0)
    return std::unexpected(malformed("CreateSession", r));
  if (session_handle.empty()) return cast_fail(CastFailure::Failed, "the portal created no screen-cast session");
  SessionGuard guard{portal.bus(), session_handle};

  auto selected = portal.request(
      "SelectSources", "SelectSources",
      [&](sd_bus_message* m) { return sd_bus_message_append(m, "o", session_handle.c_str()); },
      [&](sd_bus_message* m) {
        int rr = sd_bus_message_append(m, "{sv}", "types", "u", kMonitorSource);
        if (rr >= 0) rr = sd_bus_message_append(m, "{sv}", "multiple", "b", 0);
        if (rr >= 0 && cursor != CastCursorMode::None)
          rr = sd_bus_message_append(m, "{sv}", "cursor_mode", "u", static_cast<uint32_t>(cursor));
        if (rr >= 0 && persists) rr = sd_bus_message_append(m, "{sv}", "persist_mode", "u", kPersistUntilRevoked);
        if (rr >= 0 && persists && !options.restore_token.empty())
          rr = sd_bus_message_append(m, "{sv}", "restore_token", "s", options.restore_token.c_str());
        return rr;
      },
      options.call_timeout);
  if (!selected) return std::unexpected(selected.error());

  auto started = portal.request(
      "Start", "Start",
      [&](sd_bus_message* m) { return sd_bus_message_append(m, "os", session_handle.c_str(), ""); },
      [](sd_bus_message*) { return 0; }, options.dialog_timeout);
  if (!started) return std::unexpected(started.error());
  StreamInfo stream;
  std::string restore_token;
  if ((r = read_vardict(started->get(), [&](std::string_view key, sd_bus_message* m) {
         if (key == "streams") return read_streams(m, stream);
         if (key == "restore_token") return read_string_variant(m, restore_token);
         return sd_bus_message_skip(m, "v");
       })) < 0)
    return std::unexpected(malformed("Start", r));
  if (!stream.found) return cast_fail(CastFailure::Failed, "the desktop started the screen cast without a stream");

  auto fd = portal.open_pipewire_remote(session_handle);
  if (!fd) return std::unexpected(fd.error());
  guard.handle.clear();
  return std::make_unique<PortalSession>(portal.release(), std::move(session_handle), *fd, stream, cursor,
                                         std::move(restore_token));
}

}  // namespace tavlet::platform
