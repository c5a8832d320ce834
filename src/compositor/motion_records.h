#pragma once
// What the compositor follows over time: the cursor path with its clicks and
// the zoom plan, as the export request carries them.
#include <optional>
#include <string>

namespace tavlet::compositor {

// One point of the cursor path; x and y are ratios of the source frame.
struct MouseSample {
  double timestamp_ms = 0;
  float x = 0;
  float y = 0;
  bool is_click = false;
  std::optional<std::string> click_type;
  bool operator==(const MouseSample&) const = default;
};

// A zoom from start_ms to end_ms toward a focal point given as ratios of the
// recording; with follow_cursor the camera follows the cursor instead.
struct ZoomKeyframe {
  double start_ms = 0;
  double end_ms = 0;
  float target_x = 0;
  float target_y = 0;
  float target_scale = 0;
  bool follow_cursor = false;
  bool operator==(const ZoomKeyframe&) const = default;
};

// One tracked input event as the preview reads it: its time, its position
// (ratios of the captured area) when it has one, whether it is a click press
// or another click ("press", "release"), a key event, and the key combination
// a key press shows in the keystroke pill.
struct MotionEventRecord {
  double timestamp_ms = 0;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<std::string> click;
  std::optional<bool> key;
  std::optional<std::string> shortcut;
  bool operator==(const MotionEventRecord&) const = default;
};

}  // namespace tavlet::compositor
