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

struct ZoomKeyframe {
  double start_ms = 0;
  double end_ms = 0;
  float target_x = 0;
  float target_y = 0;
  float target_scale = 0;
  bool operator==(const ZoomKeyframe&) const = default;
};

}  // namespace tavlet::compositor
