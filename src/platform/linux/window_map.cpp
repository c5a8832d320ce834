#include "platform/window_map.h"

#include <thread>

#include "platform/linux/x11_connection.h"

namespace tavlet::platform {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(3);

WindowOnScreen ask(Display* display, uint64_t window_id) {
  XWindowAttributes attributes{};
  x11::ErrorTrap trap(display);
  const int answered = XGetWindowAttributes(display, static_cast<Window>(window_id), &attributes);
  // A window that no longer exists has left the screen as well.
  if (trap.finish() || answered == 0) return WindowOnScreen::kGone;
  return attributes.map_state == IsViewable ? WindowOnScreen::kShown : WindowOnScreen::kGone;
}

}  // namespace

WindowOnScreen window_on_screen(uint64_t window_id) {
  if (window_id == 0) return WindowOnScreen::kUnknown;
  auto display = x11::open_display();
  if (!display) return WindowOnScreen::kUnknown;
  return ask(display->get(), window_id);
}

bool wait_window_gone(uint64_t window_id, std::chrono::milliseconds timeout) {
  if (window_id == 0) return true;
  auto display = x11::open_display();
  if (!display) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (ask(display->get(), window_id) != WindowOnScreen::kShown) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace tavlet::platform
