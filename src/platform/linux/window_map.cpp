#include "platform/window_map.h"

#include <thread>

#include "platform/linux/x11_connection.h"

namespace tavlet::platform {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(3);

// The root's child that holds `window`: the frame a window manager put it
// in, or the window itself; 0 when it cannot be told.
Window top_level_of(Display* display, Window window) {
  const Window root = DefaultRootWindow(display);
  for (int depth = 0; depth < 16 && window != 0; ++depth) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root_return, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
  return 0;
}

bool viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

WindowOnScreen ask(Display* display, uint64_t window_id) {
  const auto window = static_cast<Window>(window_id);
  x11::ErrorTrap trap(display);
  bool shown = viewable(display, window);
  // A window manager unmaps the window at once but may keep its frame on the
  // screen a little longer, shrinking it (the minimise animation): the window
  // has left the screen only once its frame has too.
  if (!shown) {
    const Window top = top_level_of(display, window);
    shown = top != 0 && top != window && viewable(display, top);
  }
  // A window that no longer exists has left the screen as well.
  if (trap.finish()) return WindowOnScreen::kGone;
  return shown ? WindowOnScreen::kShown : WindowOnScreen::kGone;
}

}  // namespace

WindowOnScreen window_on_screen(uint64_t window_id) {
  if (window_id == 0) return WindowOnScreen::kUnknown;
  auto display = x11::open_display();
  if (!display) return WindowOnScreen::kUnknown;
  return ask(display->get(), window_id);
}

std::optional<WindowOrigin> window_origin(uint64_t window_id) {
  if (window_id == 0) return std::nullopt;
  auto display = x11::open_display();
  if (!display) return std::nullopt;
  Display* d = display->get();
  x11::ErrorTrap trap(d);
  int x = 0;
  int y = 0;
  Window child = 0;
  const bool translated =
      XTranslateCoordinates(d, static_cast<Window>(window_id), DefaultRootWindow(d), 0, 0, &x, &y, &child) != 0;
  if (trap.finish() || !translated) return std::nullopt;
  return WindowOrigin{x, y};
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
