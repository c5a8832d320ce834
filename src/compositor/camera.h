#pragma once
// The zoom-and-pan camera and the cursor path, pure functions of the
// compositor and a source time in milliseconds. Positions are source pixels
// (x from the left, y from the top); nothing here allocates.
#include "compositor/compositor.h"

namespace tavlet::compositor {

struct SourcePoint {
  float x = 0;
  float y = 0;
};

// The visible source area: full width, height less the cropped taskbar.
struct SourceArea {
  float width = 1;
  float height = 1;         // H, at least 1
  float full_height = 0;    // source_height
  bool cropped = false;
};
SourceArea source_area(const Compositor& c);

// Position of a ratio pair of the full source frame.
SourcePoint ratio_to_position(const SourceArea& area, float rx, float ry);

// Eases every camera transition: rises steeply and settles softly, 0 at 0 and
// exactly 1 from 1 on.
float camera_ease(float p);

CameraState camera_at(const Compositor& c, double t_ms);
SourcePoint smoothed_cursor_at(const Compositor& c, double t_ms);
SourcePoint cursor_at(const Compositor& c, double t_ms);

}  // namespace tavlet::compositor
