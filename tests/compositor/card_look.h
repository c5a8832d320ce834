#pragma once
// Settings and input the frame tests vary: an aurora background and a card
// of the given padding, corner radius and shadow, with or without the
// taskbar strip (150 rows of 1080) cut from the recording; tracked input
// built from a few kinds of events.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "compositor/compositor.h"
#include "compositor/motion_clock.h"

namespace tavlet::compositor {

inline CompositorSettings card_look(double padding, double radius, double shadow, bool hide_taskbar) {
  CompositorSettings s = default_compositor_settings();
  s.bg_type = "aurora";
  s.padding = padding;
  s.border_radius = radius;
  s.shadow_blur = shadow;
  s.hide_taskbar = hide_taskbar;
  s.taskbar_height = 150;
  s.wallpaper_dirs = std::vector<std::string>{};
  return s;
}

inline MotionEvent move_at(double t, double x, double y) {
  MotionEvent e;
  e.t = t;
  e.positioned = true;
  e.x = x;
  e.y = y;
  return e;
}

inline MotionEvent click_at(double t, double x, double y, bool press = true) {
  MotionEvent e = move_at(t, x, y);
  e.click = press ? MotionEvent::Click::Press : MotionEvent::Click::Release;
  return e;
}

inline MotionEvent keys_at(double t, std::string shortcut) {
  MotionEvent e;
  e.t = t;
  e.key = true;
  e.shortcut = std::move(shortcut);
  return e;
}

// The cursor wandering over the recording every 100 ms for `ms`, clicking every 900 ms.
inline std::vector<MotionEvent> wandering_cursor(double ms) {
  std::vector<MotionEvent> events;
  for (int i = 0; i * 100.0 <= ms; ++i) {
    const double x = 0.05 + 0.9 * (0.5 + 0.5 * std::sin(i * 0.37)), y = 0.5 + 0.4 * std::sin(float(i));
    events.push_back(i % 9 == 4 ? click_at(i * 100.0, x, y) : move_at(i * 100.0, x, y));
  }
  return events;
}

// The export's clock over a compositor's scene, from output time 0 without cuts.
inline MotionClock clock_for(const Compositor& c) { return MotionClock(motion_scene(c, 1e12), 0, {}); }

}  // namespace tavlet::compositor
