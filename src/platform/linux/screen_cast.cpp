// The screen-cast portal over sd-bus (the request exchange is portal_request's).
#include "platform/screen_cast.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "platform/linux/portal_request.h"

namespace tavlet::platform {
namespace {

using namespace portal;

constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
// Sent as the "types" option of SelectSources to ask for monitor sources.
constexpr uint32_t kMonitorSource = 1;
// Kept until the user revokes the permission, so later takes skip the dialog.
constexpr uint32_t kPersistUntilRevoked = 2;

// Filled from the Start reply; found stays false when no stream was listed, which open_screen_cast
// treats as failure.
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
    // enter_container returns 0 after the last element, ending the loop; a negative value falls
    // through to the check after it.
    while ((r = sd_bus_message_enter_container(m, 'r', "ua{sv}")) > 0) {
      uint32_t node = 0;
      if ((r = sd_bus_message_read(m, "u", &node)) < 0) return r;
      // Width and height stay 0 when the stream's properties carry no size entry.
      StreamInfo info{true, node, 0, 0};
      r = read_vardict(m, [&](std::string_view key, sd_bus_message* inner) {
        // Every unwanted property is skipped so the message cursor lands on the next entry.
        if (key != "size") return sd_bus_message_skip(inner, "v");
        return read_variant(inner, "(ii)", [&](sd_bus_message* v) {
          return sd_bus_message_read(v, "(ii)", &info.width_px, &info.height_px);
        });
      });
      if (r < 0) return r;
      // Only the first stream is kept, but later ones are still parsed so the cursor ends past the
      // array.
      if (!stream.found) stream = info;
      if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
  });
}

constexpr PortalWords kWords{"screen-cast", "the screen-sharing dialog was closed without choosing a screen",
                             "the desktop refused to share a screen"};

Result<int> open_pipewire_remote(sd_bus* bus, const std::string& session, std::chrono::milliseconds timeout) {
  BusError error;
  sd_bus_message* raw_reply = nullptr;
  sd_bus_message* raw_call = nullptr;
  int r = sd_bus_message_new_method_call(bus, &raw_call, kService, kPath, kScreenCast, "OpenPipeWireRemote");
  MessagePtr call(raw_call);
  // Each step runs only if the previous one succeeded, so r holds the first failure; the trailing
  // 0 appends an empty options dictionary.
  if (r >= 0) r = sd_bus_message_append(call.get(), "oa{sv}", session.c_str(), 0);
  if (r >= 0) r = sd_bus_call(bus, call.get(), to_usec(timeout), error.get(), &raw_reply);
  // Both messages are wrapped before any return, so they are released on every path.
  MessagePtr reply(raw_reply);
  if (r < 0) return std::unexpected(step_error("OpenPipeWireRemote", r, error));
  int fd = -1;
  if ((r = sd_bus_message_read(reply.get(), "h", &fd)) < 0) return std::unexpected(malformed("OpenPipeWireRemote", r));
  // The message owns its descriptor; the stream needs one of its own.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (own < 0)
    return fail(CastFailure::Failed, fmt::format("cannot keep the PipeWire connection: {}", std::strerror(errno)));
  return own;
}

// Owns the bus connection, the portal session and the PipeWire descriptor; destruction closes the
// descriptor unless it was taken, then closes the session.
class PortalSession final : public ScreenCastSession {
 public:
  PortalSession(BusPtr bus, std::string handle, int fd, StreamInfo stream, CastCursorMode cursor, std::string token)
      : bus_(std::move(bus)), handle_(std::move(handle)), fd_(fd), stream_(stream), cursor_(cursor),
        token_(std::move(token)) {}
  ~PortalSession() override {
    if (fd_ >= 0) ::close(fd_);
    close_session(bus_.get(), handle_);
  }

  // The caller takes over closing the descriptor; later calls return -1 and the destructor leaves
  // it alone.
  int take_pipewire_fd() override { return std::exchange(fd_, -1); }
  uint32_t node_id() const override { return stream_.node_id; }
  int32_t width_px() const override { return stream_.width_px; }
  int32_t height_px() const override { return stream_.height_px; }
  CastCursorMode cursor_mode() const override { return cursor_; }
  const std::string& restore_token() const override { return token_; }

 private:
  BusPtr bus_;
  std::string handle_;
  int fd_ = -1;
  StreamInfo stream_;
  CastCursorMode cursor_;
  std::string token_;
};

}  // namespace

// Tries Metadata, Hidden and Embedded in that order and takes the first whose value bit is set in
// available; with no bit set the result is None.
CastCursorMode choose_cursor_mode(uint32_t available) {
  for (CastCursorMode mode : {CastCursorMode::Metadata, CastCursorMode::Hidden, CastCursorMode::Embedded})
    if ((available & static_cast<uint32_t>(mode)) != 0) return mode;
  return CastCursorMode::None;
}

std::expected<std::unique_ptr<ScreenCastSession>, CastError> open_screen_cast(const CastOptions& options) {
  auto opened = open_portal(kScreenCast, kWords, options.call_timeout);
  if (!opened) return std::unexpected(opened.error());
  Portal& portal = *opened;

  auto version = portal.property("version");
  if (!version) return std::unexpected(version.error());
  // Cursor modes are read only from version 2, and a missing property counts as no modes; the
  // persistence options are sent only from version 4.
  const uint32_t available = *version >= 2 ? portal.property("AvailableCursorModes").value_or(0) : 0;
  const CastCursorMode cursor = choose_cursor_mode(available);
  const bool persists = *version >= 4;

  auto created = portal.create_session();
  if (!created) return std::unexpected(created.error());
  std::string session_handle = std::move(*created);
  // Closes the session on any early return below; clearing its handle at the end hands the session
  // to PortalSession instead.
  SessionGuard guard{portal.bus(), session_handle};

  auto selected = portal.request(
      "SelectSources", "SelectSources",
      [&](sd_bus_message* m) { return sd_bus_message_append(m, "o", session_handle.c_str()); },
      [&](sd_bus_message* m) {
        int rr = sd_bus_message_append(m, "{sv}", "types", "u", kMonitorSource);
        // Only one source is asked for, which read_streams relies on when it keeps the first
        // stream.
        if (rr >= 0) rr = sd_bus_message_append(m, "{sv}", "multiple", "b", 0);
        if (rr >= 0 && cursor != CastCursorMode::None)
          rr = sd_bus_message_append(m, "{sv}", "cursor_mode", "u", static_cast<uint32_t>(cursor));
        if (rr >= 0 && persists) rr = sd_bus_message_append(m, "{sv}", "persist_mode", "u", kPersistUntilRevoked);
        // An empty restore token is not sent.
        if (rr >= 0 && persists && !options.restore_token.empty())
          rr = sd_bus_message_append(m, "{sv}", "restore_token", "s", options.restore_token.c_str());
        return rr;
      },
      options.call_timeout);
  if (!selected) return std::unexpected(selected.error());

  // Start waits for the user's choice in the dialog, so it uses dialog_timeout rather than
  // call_timeout; it appends no options.
  auto started = portal.request(
      "Start", "Start",
      [&](sd_bus_message* m) { return sd_bus_message_append(m, "os", session_handle.c_str(), ""); },
      [](sd_bus_message*) { return 0; }, options.dialog_timeout);
  if (!started) return std::unexpected(started.error());
  StreamInfo stream;
  std::string restore_token;
  // Besides the streams, the reply may carry a restore token for later takes; restore_token stays
  // empty when none comes, and other keys are skipped.
  if (int r = read_vardict(started->get(), [&](std::string_view key, sd_bus_message* m) {
         if (key == "streams") return read_streams(m, stream);
         if (key == "restore_token") return read_string_variant(m, restore_token);
         return sd_bus_message_skip(m, "v");
       });
      r < 0)
    return std::unexpected(malformed("Start", r));
  if (!stream.found) return fail(CastFailure::Failed, "the desktop started the screen cast without a stream");

  auto fd = open_pipewire_remote(portal.bus(), session_handle, options.call_timeout);
  if (!fd) return std::unexpected(fd.error());
  // The guard is disarmed only once every step has succeeded; from here PortalSession closes the
  // session.
  guard.handle.clear();
  // release() hands over the bus connection the session lives on, which the destructor needs to
  // close it.
  return std::make_unique<PortalSession>(portal.release(), std::move(session_handle), *fd, stream, cursor,
                                         std::move(restore_token));
}

}  // namespace tavlet::platform
