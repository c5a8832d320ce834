#include "tracking/recording_shortcuts.h"

#include <string_view>
#include <vector>

#include "base/events.h"
#include "base/log.h"

namespace tavlet::tracking {

std::unique_ptr<platform::GlobalShortcutsBinding> bind_recording_shortcuts(platform::ShortcutsOptions options) {
  // The ids stay fixed: the desktop keeps the user's choice of key under them.
  std::vector<platform::GlobalShortcut> shortcuts{
      {"toggle-pause", "Pause or resume the recording", "F9"},
      {"stop", "Stop the recording", "F10"},
  };
  return std::make_unique<platform::GlobalShortcutsBinding>(
      std::move(shortcuts),
      [](std::string_view id) {
        if (id == "toggle-pause") {
          Logger{"Tavlet"}.info("Pause shortcut pressed! Emitting toggle-pause-requested...");
          emit_event("toggle-pause-requested");
        } else if (id == "stop") {
          Logger{"Tavlet"}.info("Stop shortcut pressed! Stopping recording cleanly...");
          emit_event("stop-recording-requested");
        }
      },
      options);
}

}  // namespace tavlet::tracking
