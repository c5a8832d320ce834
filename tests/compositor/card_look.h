#pragma once
// The composition settings the frame tests vary: an aurora background and a
// card of the given padding, corner radius and shadow, with or without the
// taskbar strip (150 rows) cut from the recording.
#include <cstdint>

#include "compositor/compositor.h"

namespace tavlet::compositor {

inline CompositorSettings card_look(uint32_t padding, uint32_t radius, uint32_t shadow, bool hide_taskbar) {
  CompositorSettings s;
  s.bg_type = "aurora";
  s.padding = padding;
  s.border_radius = radius;
  s.shadow_blur = shadow;
  s.hide_taskbar = hide_taskbar;
  s.taskbar_height = 150;
  return s;
}

}  // namespace tavlet::compositor
