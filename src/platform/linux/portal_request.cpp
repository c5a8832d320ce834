#include "platform/linux/portal_request.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "platform/clock.h"

namespace tavlet::platform::portal {
bool timed_out(int code, const BusError& error) {
  return code == -ETIMEDOUT || error.named(SD_BUS_ERROR_NO_REPLY) || error.named(SD_BUS_ERROR_TIMEOUT);
}

CastError step_error(std::string_view step, int code, const BusError& error) {
  if (timed_out(code, error)) return {CastFailure::TimedOut, fmt::format("the portal did not answer {} in time", step)};
  return {CastFailure::Failed, fmt::format("the portal's {} failed: {}", step, error.text(code))};
}

namespace {

// Request tokens unique within the process; the portal puts them into paths.
std::string next_token() {
  static std::atomic<uint32_t> counter{0};
  return fmt::format("tavlet_{}_{}", ::getpid(), counter.fetch_add(1) + 1);
}

}  // namespace

struct Portal::PendingResponse {
  bool answered = false;
  uint32_t code = 0;
  MessagePtr message;

  static int on_response(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* pending = static_cast<PendingResponse*>(userdata);
    uint32_t code = 2;
    if (sd_bus_message_read(message, "u", &code) < 0) code = 2;
    pending->code = code;
    pending->message.reset(sd_bus_message_ref(message));
    pending->answered = true;
    return 0;
  }
};

std::unexpected<CastError> fail(CastFailure kind, std::string reason) {
  return std::unexpected(CastError{kind, std::move(reason)});
}

uint64_t to_usec(std::chrono::milliseconds duration) {
  return static_cast<uint64_t>(std::max<int64_t>(duration.count(), 1)) * 1000;
}

CastError malformed(std::string_view step, int code) {
  return {CastFailure::Failed, fmt::format("the portal's answer to {} could not be read: {}", step, std::strerror(-code))};
}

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
  // Session handles are strings in the older portals' answers, paths in newer ones.
  const char* contents = nullptr;
  int r = sd_bus_message_peek_type(message, nullptr, &contents);
  if (r < 0) return r;
  const char* signature = contents != nullptr && std::strcmp(contents, "o") == 0 ? "o" : "s";
  return read_variant(message, signature, [&](sd_bus_message* m) {
    const char* text = nullptr;
    int rr = sd_bus_message_read(m, signature, &text);
    if (rr >= 0 && text != nullptr) out = text;
    return rr;
  });
}

int wait_bus(sd_bus* bus, int interrupt_fd, uint64_t timeout_usec) {
  const int bus_fd = sd_bus_get_fd(bus);
  if (bus_fd < 0) return bus_fd;
  const int events = sd_bus_get_events(bus);
  if (events < 0) return events;
  uint64_t bus_timeout = UINT64_MAX;
  // An absolute CLOCK_MONOTONIC time by which the bus wants processing.
  if (sd_bus_get_timeout(bus, &bus_timeout) >= 0 && bus_timeout != UINT64_MAX) {
    const uint64_t now = qpc_now_ns() / 1000;
    timeout_usec = std::min(timeout_usec, bus_timeout > now ? bus_timeout - now : 0);
  }
  pollfd fds[2] = {{bus_fd, static_cast<short>(events), 0}, {interrupt_fd, POLLIN, 0}};
  const int timeout_ms = static_cast<int>(std::min<uint64_t>((timeout_usec + 999) / 1000, 60'000));
  const int r = ::poll(fds, interrupt_fd >= 0 ? 2 : 1, timeout_ms);
  if (r < 0) return errno == EINTR ? 0 : -errno;
  if (interrupt_fd >= 0 && (fds[1].revents & POLLIN) != 0) return -ECANCELED;
  return r;
}

Portal::Portal(BusPtr bus, std::string sender, const char* interface, PortalWords words,
               std::chrono::milliseconds call_timeout)
    : bus_(std::move(bus)), sender_(std::move(sender)), interface_(interface), words_(words),
      call_timeout_(call_timeout) {}

Result<uint32_t> Portal::property(const char* name) {
  BusError error;
  uint32_t value = 0;
  int r = sd_bus_get_property_trivial(bus_.get(), kService, kPath, interface_, name, error.get(), 'u', &value);
  if (r >= 0) return value;
  if (timed_out(r, error)) return fail(CastFailure::TimedOut, fmt::format("the {} portal did not answer in time", words_.name));
  return fail(CastFailure::NoPortal,
              fmt::format("no {} portal answers on the session bus ({})", words_.name, error.text(r)));
}

Result<MessagePtr> Portal::request(std::string_view step, const char* method,
                                   const std::function<int(sd_bus_message*)>& append,
                                   const std::function<int(sd_bus_message*)>& options,
                                   std::chrono::milliseconds response_timeout) {
  const std::string token = next_token();
  const std::string path = fmt::format("{}/request/{}/{}", kPath, sender_, token);
  PendingResponse pending;
  sd_bus_slot* raw_slot = nullptr;
  int r = sd_bus_match_signal(bus_.get(), &raw_slot, nullptr, path.c_str(), "org.freedesktop.portal.Request",
                              "Response", &PendingResponse::on_response, &pending);
  if (r < 0) return fail(CastFailure::Failed, fmt::format("cannot watch the portal's answers: {}", std::strerror(-r)));
  SlotPtr slot(raw_slot);

  sd_bus_message* raw_call = nullptr;
  r = sd_bus_message_new_method_call(bus_.get(), &raw_call, kService, kPath, interface_, method);
  MessagePtr call(raw_call);
  if (r >= 0) r = append(call.get());
  if (r >= 0) r = sd_bus_message_open_container(call.get(), 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_append(call.get(), "{sv}", "handle_token", "s", token.c_str());
  if (r >= 0) r = options(call.get());
  if (r >= 0) r = sd_bus_message_close_container(call.get());
  if (r < 0) return fail(CastFailure::Failed, fmt::format("cannot build the portal's {}: {}", step, std::strerror(-r)));

  BusError error;
  sd_bus_message* raw_reply = nullptr;
  r = sd_bus_call(bus_.get(), call.get(), to_usec(call_timeout_), error.get(), &raw_reply);
  MessagePtr reply(raw_reply);
  if (r < 0) return std::unexpected(step_error(step, r, error));
  // Portals before version 0.9 chose the request path themselves.
  const char* handle = nullptr;
  SlotPtr other_slot;
  if (sd_bus_message_read(reply.get(), "o", &handle) >= 0 && handle != nullptr && path != handle) {
    sd_bus_slot* raw_other = nullptr;
    if (sd_bus_match_signal(bus_.get(), &raw_other, nullptr, handle, "org.freedesktop.portal.Request", "Response",
                            &PendingResponse::on_response, &pending) >= 0)
      other_slot.reset(raw_other);
  }
  if (auto waited = wait_for(pending, response_timeout); !waited) return std::unexpected(waited.error());
  switch (pending.code) {
    case 0:
      return std::move(pending.message);
    case 1:
      return fail(CastFailure::Cancelled, std::string(words_.cancelled));
    default:
      return fail(CastFailure::Refused,
                  fmt::format("{} (its answer to {} was {})", words_.refused, step, pending.code));
  }
}

Result<std::string> Portal::create_session() {
  const std::string session_token = next_token();
  auto created = request(
      "CreateSession", "CreateSession", [](sd_bus_message*) { return 0; },
      [&](sd_bus_message* m) { return sd_bus_message_append(m, "{sv}", "session_handle_token", "s", session_token.c_str()); },
      call_timeout_);
  if (!created) return std::unexpected(created.error());
  std::string handle;
  if (int r = read_vardict(created->get(), [&](std::string_view key, sd_bus_message* m) {
        return key == "session_handle" ? read_string_variant(m, handle) : sd_bus_message_skip(m, "v");
      });
      r < 0)
    return std::unexpected(malformed("CreateSession", r));
  if (handle.empty()) return fail(CastFailure::Failed, fmt::format("the portal created no {} session", words_.name));
  return handle;
}

Result<void> Portal::wait_for(const PendingResponse& pending, std::chrono::milliseconds timeout) {
  const uint64_t deadline = qpc_now_ns() + static_cast<uint64_t>(timeout.count()) * 1'000'000;
  while (!pending.answered) {
    int r = sd_bus_process(bus_.get(), nullptr);
    if (r < 0) return fail(CastFailure::Failed, fmt::format("the session bus went away: {}", std::strerror(-r)));
    if (r > 0) continue;
    const uint64_t now = qpc_now_ns();
    if (now >= deadline)
      return fail(CastFailure::TimedOut, fmt::format("the desktop did not answer the {} request in time", words_.name));
    r = wait_bus(bus_.get(), interrupt_fd_, (deadline - now + 999) / 1000);
    if (r == -ECANCELED) return fail(CastFailure::Cancelled, "stopped before the desktop answered");
    if (r < 0) return fail(CastFailure::Failed, fmt::format("the session bus went away: {}", std::strerror(-r)));
  }
  return {};
}

Result<Portal> open_portal(const char* interface, PortalWords words, std::chrono::milliseconds call_timeout) {
  sd_bus* raw_bus = nullptr;
  int r = sd_bus_open_user(&raw_bus);
  BusPtr bus(raw_bus);
  if (r < 0)
    return fail(CastFailure::NoPortal,
                fmt::format("no session bus to reach the {} portal ({})", words.name, std::strerror(-r)));
  sd_bus_set_method_call_timeout(bus.get(), to_usec(call_timeout));
  const char* unique = nullptr;
  if ((r = sd_bus_get_unique_name(bus.get(), &unique)) < 0 || unique == nullptr)
    return fail(CastFailure::NoPortal, fmt::format("the session bus gave no name ({})", std::strerror(-r)));
  // ":1.42" becomes "1_42" in request paths.
  std::string sender = unique[0] == ':' ? unique + 1 : unique;
  std::replace(sender.begin(), sender.end(), '.', '_');
  return Portal(std::move(bus), std::move(sender), interface, words, call_timeout);
}

void close_session(sd_bus* bus, const std::string& handle) {
  if (bus == nullptr || handle.empty()) return;
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_method_call(bus, &raw, kService, handle.c_str(), "org.freedesktop.portal.Session", "Close") < 0)
    return;
  MessagePtr call(raw);
  sd_bus_message_set_expect_reply(call.get(), 0);
  sd_bus_send(bus, call.get(), nullptr);
}

}  // namespace tavlet::platform::portal
