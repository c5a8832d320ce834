// The global-shortcuts portal over sd-bus (the request exchange is
// portal_request's). One thread per binding: it creates the portal session,
// binds, then processes the bus until the binding is destroyed, when it closes
// the session so that the desktop releases the keys.
#include "platform/global_shortcuts.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"
#include "platform/linux/portal_request.h"
#include "platform/thread_name.h"

namespace tavlet::platform {

using namespace portal;

namespace {

constexpr const char* kGlobalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr PortalWords kWords{"global-shortcuts", "the shortcuts dialog was closed without binding them",
                             "the desktop refused to bind the shortcuts"};

// shortcuts: a(sa{sv}) with each one's description and preferred key.
int append_shortcuts(sd_bus_message* m, const std::vector<GlobalShortcut>& shortcuts) {
  int r = sd_bus_message_open_container(m, 'a', "(sa{sv})");
  for (const GlobalShortcut& shortcut : shortcuts) {
    if (r >= 0) r = sd_bus_message_open_container(m, 'r', "sa{sv}");
    if (r >= 0) r = sd_bus_message_append(m, "s", shortcut.id.c_str());
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(m, "{sv}", "description", "s", shortcut.description.c_str());
    if (r >= 0 && !shortcut.preferred_trigger.empty())
      r = sd_bus_message_append(m, "{sv}", "preferred_trigger", "s", shortcut.preferred_trigger.c_str());
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

}  // namespace

struct GlobalShortcutsBinding::Impl {
  std::vector<GlobalShortcut> shortcuts;
  Activated on_activated;
  ShortcutsOptions options;
  int stop_fd = -1;
  std::string session_handle;  // the thread's own

  mutable std::mutex mutex;
  mutable std::condition_variable settled;
  ShortcutsState state = ShortcutsState::Binding;
  std::string reason;

  void settle(ShortcutsState next, std::string why) {
    {
      std::lock_guard lock(mutex);
      state = next;
      reason = std::move(why);
    }
    settled.notify_all();
  }

  static int on_signal(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Impl*>(userdata);
    const char* session = nullptr;
    const char* id = nullptr;
    if (sd_bus_message_read(message, "os", &session, &id) < 0 || session == nullptr || id == nullptr) return 0;
    if (self->session_handle == session && self->on_activated) self->on_activated(id);
    return 0;
  }

  void run() {
    set_current_thread_name("tavlet-shortcuts");
    auto opened = open_portal(kGlobalShortcuts, kWords, options.call_timeout);
    if (!opened) return give_up(opened.error());
    Portal& portal = *opened;
    portal.set_interrupt_fd(stop_fd);
    auto version = portal.property("version");
    if (!version) return give_up(version.error());
    if (*version < 1)
      return give_up({CastFailure::NoPortal, fmt::format("the global-shortcuts portal is version {}", *version)});

    auto created = portal.create_session();
    if (!created) return give_up(created.error());
    session_handle = std::move(*created);
    SessionGuard guard{portal.bus(), session_handle};

    // Subscribed before binding, so that no press after the answer is missed.
    sd_bus_slot* raw_slot = nullptr;
    int r = sd_bus_match_signal(portal.bus(), &raw_slot, nullptr, kPath, kGlobalShortcuts, "Activated",
                                &Impl::on_signal, this);
    if (r < 0)
      return give_up({CastFailure::Failed, fmt::format("cannot watch the shortcuts: {}", std::strerror(-r))});
    SlotPtr slot(raw_slot);

    auto bound = portal.request(
        "BindShortcuts", "BindShortcuts",
        [&](sd_bus_message* m) {
          int rr = sd_bus_message_append(m, "o", session_handle.c_str());
          if (rr >= 0) rr = append_shortcuts(m, shortcuts);
          if (rr >= 0) rr = sd_bus_message_append(m, "s", "");
          return rr;
        },
        [](sd_bus_message*) { return 0; }, options.dialog_timeout);
    if (!bound) return give_up(bound.error());
    Logger{"Shortcuts"}.info("global shortcuts bound through the desktop's portal");
    settle(ShortcutsState::Bound, {});

    while (true) {
      r = sd_bus_process(portal.bus(), nullptr);
      if (r > 0) continue;
      if (r >= 0) r = wait_bus(portal.bus(), stop_fd, UINT64_MAX);
      if (r == -ECANCELED) return;
      if (r < 0) {
        Logger{"Shortcuts"}.error("the session bus went away; the recorder bar's controls remain: {}",
                                 std::strerror(-r));
        settle(ShortcutsState::Failed, "the session bus went away");
        return;
      }
    }
  }

  // The binding is being destroyed (the take ended).
  bool stopping() const {
    pollfd fd{stop_fd, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
  }

  void give_up(const CastError& error) {
    if (stopping()) {
      settle(ShortcutsState::Failed, error.reason);
      return;
    }
    if (error.kind == CastFailure::NoPortal) {
      Logger{"Shortcuts"}.info("global shortcuts not available ({}); the recorder bar's controls remain",
                               error.reason);
      settle(ShortcutsState::NotAvailable, error.reason);
    } else {
      Logger{"Shortcuts"}.error("global shortcuts not bound ({}); the recorder bar's controls remain", error.reason);
      settle(ShortcutsState::Failed, error.reason);
    }
  }
};

GlobalShortcutsBinding::GlobalShortcutsBinding(std::vector<GlobalShortcut> shortcuts, Activated on_activated,
                                               ShortcutsOptions options)
    : impl_(std::make_shared<Impl>()) {
  impl_->shortcuts = std::move(shortcuts);
  impl_->on_activated = std::move(on_activated);
  impl_->options = options;
  impl_->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl_->stop_fd < 0) {
    impl_->settle(ShortcutsState::Failed, fmt::format("cannot make an event descriptor: {}", std::strerror(errno)));
    return;
  }
  try {
    thread_ = std::thread([impl = impl_] { impl->run(); });
  } catch (const std::system_error& e) {
    impl_->settle(ShortcutsState::Failed, fmt::format("cannot start the shortcuts thread: {}", e.what()));
  }
}

GlobalShortcutsBinding::~GlobalShortcutsBinding() {
  if (impl_->stop_fd >= 0) ::eventfd_write(impl_->stop_fd, 1);
  if (thread_.joinable()) thread_.join();
  if (impl_->stop_fd >= 0) ::close(impl_->stop_fd);
}

ShortcutsState GlobalShortcutsBinding::state() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state;
}

std::string GlobalShortcutsBinding::reason() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->reason;
}

ShortcutsState GlobalShortcutsBinding::wait_settled(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  impl_->settled.wait_for(lock, timeout, [&] { return impl_->state != ShortcutsState::Binding; });
  return impl_->state;
}

}  // namespace tavlet::platform
