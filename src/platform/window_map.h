#pragma once
// Whether one of the program's top-level windows is on the screen, as the
// display server has it (not as the toolkit believes it). A recording starts
// only once the editor window has really left the screen, so its first frame
// shows what lies behind. Any thread; each call opens its own short-lived
// display connection.
#include <chrono>
#include <cstdint>
#include <optional>

namespace tavlet::platform {

enum class WindowOnScreen {
  kUnknown,  // no display, or the server could not be asked
  kShown,    // viewable, or unmapped in a window manager's frame that still shows (its minimise animation)
  kGone,     // unmapped, inside an unmapped parent (iconified by a window manager), or destroyed
};

// `window_id` is the toolkit's native window id.
WindowOnScreen window_on_screen(uint64_t window_id);

struct WindowOrigin {
  int x = 0;
  int y = 0;
};

// The window's top-left corner in desktop pixels, as the server has it; none
// without a display or for a window the server does not know.
std::optional<WindowOrigin> window_origin(uint64_t window_id);

// Asks the server every few milliseconds until the window is gone or
// `timeout` has passed; true once it is gone (or cannot be asked).
bool wait_window_gone(uint64_t window_id, std::chrono::milliseconds timeout);

}  // namespace tavlet::platform
