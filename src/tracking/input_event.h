#pragma once
// One tracked mouse or keyboard event of a recording: the records of
// tracking_events.json, read by the editor, the append and the export.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tavlet::tracking {

struct MouseMove {
  int32_t x = 0;  // physical screen pixels
  int32_t y = 0;
  float x_ratio = 0.0f;  // 0..1 within the capture region
  float y_ratio = 0.0f;
  std::optional<std::string> cursor_type;
  bool operator==(const MouseMove&) const = default;
};

struct Click {
  std::string button;  // "left", "right", "middle"
  std::string action;  // "press", "release"
  int32_t x = 0;
  int32_t y = 0;
  float x_ratio = 0.0f;
  float y_ratio = 0.0f;
  std::optional<bool> zoom_trigger;  // only on a left press
  std::optional<float> zoom_factor;
  std::optional<std::string> cursor_type;
  bool operator==(const Click&) const = default;
};

struct KeyPress {
  std::string key;
  std::optional<std::string> shortcut;  // "Ctrl + Shift + S"; absent without modifiers
  std::string action;                   // "down", "up"
  bool operator==(const KeyPress&) const = default;
};

struct Scroll {
  int32_t delta = 0;  // +120 per notch away from the user
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Scroll&) const = default;
};

// Written as an object whose "type" key names the alternative.
using EventType = std::variant<MouseMove, Click, KeyPress, Scroll>;

struct InputEvent {
  uint64_t timestamp_ms = 0;  // since the recording started, paused time excluded
  EventType event_type;
  bool operator==(const InputEvent&) const = default;
};

}  // namespace tavlet::tracking
