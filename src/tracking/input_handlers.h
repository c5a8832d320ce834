#pragma once
// Turns the observed mouse and keyboard records into tracked events and the
// recording hotkeys into events for the pages. Tracker thread only.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tracking/tracker_state.h"
#include "platform/input_events.h"

namespace tavlet::tracking {

// Key name by Windows virtual-key code: "A", "7", "Ctrl", "Enter", else "Key_{code}".
std::string vk_key_name(uint32_t vk_code);

// "Ctrl + Shift + S": the held modifiers other than the key itself, in the
// order Ctrl, Shift, Alt, Cmd, then the key; nothing when none is held.
std::optional<std::string> shortcut_text(const platform::HeldModifiers& held, const std::string& key);

// Accepts a press when none was accepted in the last 400 ms (counted from the
// last accepted press, not the last press).
class Debounce {
 public:
  bool accept(uint64_t now_ns);

 private:
  std::mutex mutex_;
  std::optional<uint64_t> last_accepted_ns_;  // guarded by mutex_
};

// Mouse: moves to a new position, left/right/middle press and release, wheel
// notches at most one per 40 ms. Nothing while paused or not recording.
void on_pointer_input(InputTrackerState& state, const platform::InputRecord& record, uint64_t now_ns);

// The two debounce slots of F9 and F10. The process has one pair that carries
// over from one recording to the next.
struct HotkeySlots {
  Debounce f9;
  Debounce f10;
};
HotkeySlots& process_hotkey_slots();

// Keyboard: F9 emits "toggle-pause-requested"; F10, Ctrl+Esc and Ctrl+Shift+S
// emit "stop-recording-requested" (also while paused). F10 and Ctrl+Esc
// key-downs are not recorded; every other key change is, unless paused.
void on_key_input(InputTrackerState& state, const platform::InputRecord& record, uint64_t now_ns,
                  HotkeySlots& slots = process_hotkey_slots());

}  // namespace tavlet::tracking
