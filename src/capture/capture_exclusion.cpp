/*
 * Keeps a process-wide, mutex-guarded set of window ids marked for exclusion.
 * set_capture_exclusion and apply_capture_exclusion write the set, and excluded_windows copies it
 * out in sorted order. Each change logs one line, whose outcome reports whether the platform can
 * exclude windows at all.
 */
#include "capture/capture_exclusion.h"

#include <mutex>
#include <set>

#include <fmt/format.h>

#include "capture/capture_services.h"
#include "platform/window_exclusion.h"

namespace tavlet::capture {
namespace {

std::mutex registry_mutex;
std::set<NativeWindowId> registry;

}  // namespace

std::string capture_exclusion_outcome() {
  auto available = platform::window_exclusion_available();
  return available ? std::string("Ok(())") : fmt::format("Err({})", available.error());
}

void set_capture_exclusion(NativeWindowId window, bool exclude) {
  {
    std::lock_guard lock(registry_mutex);
    if (exclude) {
      // Marking a window twice, or unmarking one never marked, leaves the set unchanged but still
      // logs a line.
      registry.insert(window);
    } else {
      registry.erase(window);
    }
  }
  // The id is already the top-level window, so there is no separate root to mark.
  capture_app_log(fmt::format("[SetWindowDisplayAffinity] HWND HWND({:#x}) -> {}", window, capture_exclusion_outcome()));
}

void apply_capture_exclusion(std::string_view label, std::optional<NativeWindowId> window, bool exclude) {
  if (label == "main" || !window) return;
  set_capture_exclusion(*window, exclude);
}

std::vector<NativeWindowId> excluded_windows() {
  std::lock_guard lock(registry_mutex);
  return {registry.begin(), registry.end()};
}

}  // namespace tavlet::capture
