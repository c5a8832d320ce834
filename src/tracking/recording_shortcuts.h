#pragma once
// The recording hotkeys through the desktop's global-shortcuts portal, for
// Wayland desktops where the program sees no key pressed in another window:
// "toggle-pause" (F9 preferred) emits "toggle-pause-requested" and "stop"
// (F10 preferred) "stop-recording-requested", as the keys do on X11.
#include <memory>

#include "platform/global_shortcuts.h"

namespace tavlet::tracking {

// Starts binding; the shortcuts hold until the binding is destroyed.
std::unique_ptr<platform::GlobalShortcutsBinding> bind_recording_shortcuts(platform::ShortcutsOptions options = {});

}  // namespace tavlet::tracking
