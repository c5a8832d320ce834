#pragma once
// The desktop's global-shortcuts portal (org.freedesktop.portal.GlobalShortcuts
// on the session bus), for Wayland sessions where no program may see keys
// pressed in other programs' windows: the program names its shortcuts and a
// preferred key for each, the desktop binds them (it may ask the user first)
// and tells when one is pressed. GNOME 48 and KDE Plasma 6 offer it; older
// portals (Debian 12's 1.16) do not.
//
// Threads: a binding binds and listens on a thread of its own; `on_activated`
// is called from that thread. The shortcuts are released when the binding is
// destroyed (from any other thread).
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavlet::platform {

struct GlobalShortcut {
  std::string id;                 // stable: the desktop keeps the user's choice of key under it
  std::string description;        // shown to the user in the desktop's settings
  std::string preferred_trigger;  // e.g. "F9"; the desktop may choose another
};

enum class ShortcutsState {
  Binding,       // waiting for the desktop (or the user in its dialog)
  Bound,         // presses arrive
  NotAvailable,  // no such portal on this desktop
  Failed,        // the portal refused, the user cancelled, or the bus failed
};

struct ShortcutsOptions {
  // Bound on each answer that needs no person.
  std::chrono::milliseconds call_timeout{10'000};
  // Bound on the answer to BindShortcuts, which may wait for the user.
  std::chrono::milliseconds dialog_timeout{180'000};
};

class GlobalShortcutsBinding {
 public:
  using Activated = std::function<void(std::string_view id)>;

  // Starts binding `shortcuts`; never blocks on the desktop.
  GlobalShortcutsBinding(std::vector<GlobalShortcut> shortcuts, Activated on_activated, ShortcutsOptions options = {});
  ~GlobalShortcutsBinding();  // closes the portal session
  GlobalShortcutsBinding(const GlobalShortcutsBinding&) = delete;
  GlobalShortcutsBinding& operator=(const GlobalShortcutsBinding&) = delete;

  ShortcutsState state() const;
  // Why the state is NotAvailable or Failed, in words; empty otherwise.
  std::string reason() const;
  // Waits until the state is no longer Binding or `timeout` passes; the state then.
  ShortcutsState wait_settled(std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  std::thread thread_;
};

}  // namespace tavlet::platform
