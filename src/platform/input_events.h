#pragma once
// System-wide mouse and keyboard observation for the input tracker (XInput2 raw
// events on Linux; on a Wayland desktop buttons and keys from the input
// devices where they can be read). It only watches: input reaches the other programs as usual,
// except the stop keys that a recording claims (see connect()).
//
// Threads: create() and wake() may run on any thread; every other member runs
// on the one tracker thread, which owns the display connection between
// connect() and disconnect().
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tavlet::platform {

struct ScreenPoint {
  int32_t x = 0;  // physical screen pixels
  int32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct DesktopSize {
  int32_t width_px = 0;
  int32_t height_px = 0;
};

// Whether clicks and key presses anywhere on the desktop reach the tracker
// (and with them the stop keys): always on X11; on a Wayland desktop only when
// the user may read an input device. Any thread.
bool desktop_input_visible();

// Size of the default screen; 1920 x 1080 for a dimension that cannot be read.
DesktopSize desktop_size();

enum class InputKind : uint8_t { None, PointerMove, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp };
enum class MouseButton : uint8_t { None, Left, Right, Middle };

// Modifier keys held just before a key event changed the keyboard (so a key's
// own press is not yet counted, as with a low-level hook).
struct HeldModifiers {
  bool ctrl = false;   // either Control key
  bool shift = false;  // either Shift key
  bool alt = false;    // either Alt key
  bool cmd = false;    // either Super (Windows) key
};

struct InputRecord {
  InputKind kind = InputKind::None;
  ScreenPoint position;                     // pointer events: where the pointer is
  MouseButton button = MouseButton::None;   // ButtonDown / ButtonUp
  int32_t wheel_delta = 0;                  // Wheel: +120 per notch away from the user, -120 toward
  uint32_t vk_code = 0;                     // key events: Windows virtual-key code (65 = 'A', 121 = F10)
  HeldModifiers modifiers;                  // key events
};

enum class WaitOutcome : uint8_t { None, Timeout, Input, Woken };

class InputEventSource {
 public:
  // Creates the wake-up signal only; connects to nothing. Fails only when the
  // system has no event descriptors left.
  static Result<std::shared_ptr<InputEventSource>> create();
  ~InputEventSource();
  InputEventSource(const InputEventSource&) = delete;
  InputEventSource& operator=(const InputEventSource&) = delete;

  // Opens the display, selects raw pointer and key events on the root window and
  // claims the stop keys F10 (with any modifiers) and Ctrl+Esc so that no other
  // window receives them while connected. A refused claim is reported in the
  // result but leaves the source connected and observing; a display that cannot
  // be opened fails and leaves it unconnected (wait() then only wakes). On a
  // Wayland desktop it also opens the input devices the user may read; finding
  // none is reported in the result (only pointer positions are tracked then).
  Status connect();
  bool connected() const;

  // Releases the claimed keys and closes the display. Idempotent.
  void disconnect();

  // Sleeps until input is queued, wake() was called or `timeout_ms` passed.
  // A pending wake-up is consumed.
  WaitOutcome wait(int timeout_ms);

  // Appends every queued record in arrival order without blocking.
  void read_pending(std::vector<InputRecord>& out);

  // The pointer position now; nothing when it cannot be read.
  std::optional<ScreenPoint> cursor_position();

  // Ends a wait() at once. Any thread, also before connect() or after disconnect().
  void wake();

 private:
  struct Impl;
  InputEventSource();
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavlet::platform
