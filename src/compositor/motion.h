#pragma once
// The preview's motion, stepped the same way for the export: where the
// recorded cursor is at a time, whether the user was typing, which click and
// which key combination show, where the camera aims, and the damped springs
// (camera zoom and centre, cursor position and size) that follow. Positions
// are pixels of the preview's 1920 x 1080 canvas. The maths is the preview's
// own, step for step, in doubles; one table of worked values pins both. The
// export has no camera ramps or cursor path of its own: a video that moved
// otherwise than its preview did would be a wrong result.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compositor/looks.h"

namespace tavlet::compositor {

struct CanvasPoint {
  double x = 0, y = 0;
  bool operator==(const CanvasPoint&) const = default;
};

struct CanvasRect {
  double x = 0, y = 0, width = 0, height = 0;
};

// One tracked input event as the preview reads it.
struct MotionEvent {
  enum class Click : uint8_t { None, Release, Press };
  double t = 0;                   // ms on the project axis
  bool positioned = false;        // carries x and y
  double x = 0, y = 0;            // ratios of the captured area
  bool key = false;               // a key event (typing)
  Click click = Click::None;      // a click; a press pulses the cursor and starts an effect
  std::string shortcut;           // the key combination of a key press (the pill), else empty
};

// One zoom keyframe of the editor.
struct MotionKeyframe {
  double time_ms = 0;
  double duration_ms = 0;  // not above 0: the default length
  double zoom = 0;
  bool has_focal = true;   // without one the camera follows the cursor
  double focal_x = 0.5, focal_y = 0.5;
};

// The frame geometry the motion needs, from the look settings.
struct MotionGeometry {
  CanvasRect content;      // the card
  CanvasRect recording;    // where the recording is drawn inside it
  double taskbar_factor = 0;
  double click_duration_ms = 480;
};

// A ratio of the whole recorded height placed on the recording without its taskbar.
double map_ratio_y(double ratio, double taskbar_factor);
CanvasPoint recording_point(double rx, double ry, const MotionGeometry& g);

class Spring {
 public:
  Spring() = default;
  Spring(double initial, const SpringConstants& c);
  void set_target(double value) { target = value; }
  double update(double dt);
  // At rest on `value`.
  void rest_at(double value);

  double current = 0, target = 0, velocity = 0;

 private:
  SpringConstants c_;
};

struct CursorSpringState {
  double x = 0, y = 0, scale = 1, velocity = 0;
};

// The cursor's springs: position (sub-stepped for stability) and size, with
// click pulses timed on the springs' own clock.
class CursorSpring {
 public:
  CursorSpring(double x, double y);
  void set_position(double x, double y);
  void jump_to(double x, double y);
  void trigger_click_pulse();
  CursorSpringState update(double dt);

  Spring x, y, scale;
  bool is_clicked = false;

 private:
  double time_s_ = 0;
  int started_ = 0;
  std::vector<double> ends_;
};

struct MotionState {
  std::optional<CanvasPoint> last_point;
  std::optional<double> last_pulsed_press_ms;
  Spring zoom, center_x, center_y;
  CursorSpring cursor;
  MotionState();
};

// A stretch of the project axis without tracked input (an imported clip):
// start inclusive, end exclusive, in ms.
struct UntrackedSpan {
  double start_ms = 0, end_ms = 0;
};

struct MotionInput {
  double clock_ms = 0;
  double dt = 0;  // seconds
  double scene_start_ms = 0;
  double scene_duration_ms = 0;
  bool has_video = true;
  std::span<const MotionEvent> events;  // ascending by time
  std::span<const MotionKeyframe> keyframes;
  std::span<const UntrackedSpan> untracked;  // no cursor, click or pill drawn over these
  const MotionGeometry* geometry = nullptr;
};

struct CursorTrack {
  CanvasPoint point;
  bool shown = false;
  bool typing = false;
  bool click_active = false;
  double click_progress = 0;
  std::optional<double> press_ms;
  const std::string* keystroke = nullptr;  // points into the events
};

struct CameraTarget {
  double zoom = 1, center_x = 0, center_y = 0;
};

struct MotionFrame {
  double zoom = 1, center_x = 0, center_y = 0;
  CanvasPoint cursor;
  bool cursor_shown = false;
  bool typing = false;
  bool click_active = false;
  double click_progress = 0;
  double cursor_scale = 1;
  const std::string* keystroke = nullptr;
};

CursorTrack track_cursor(const MotionInput& input, std::optional<CanvasPoint> last_point);
CameraTarget camera_target(const MotionInput& input, CanvasPoint cursor, bool typing);
MotionFrame step_motion(MotionState& state, const MotionInput& input);
// The springs at rest where the first frame's targets are, as an export begins.
void settle_motion(MotionState& state, const MotionInput& input);

}  // namespace tavlet::compositor
