#pragma once
// Per-frame placement of the recording: the card inside the output frame and
// the 16.16 fixed-point walk over the source that fills it. Computed once per
// frame, read by every row.
#include <cstdint>

#include "encoder/compositor.h"

namespace tavlet::encoder {

struct FrameLayout {
  uint32_t visible_height = 1;  // H: source rows above the cropped taskbar, at least 1
  int64_t pad = 0;              // card margin, output pixels
  float radius = 0;             // card corner radius, output pixels
  float shadow = 0;             // shadow reach, output pixels
  int64_t card_width = 1;       // C
  int64_t card_height = 1;      // D
  double scale = 1;             // output pixels per source pixel
  // 16.16 fixed point: card column u samples x0 + u * step, card row v y0 + v * step.
  int64_t step = 0;
  int64_t x0 = 0;
  int64_t y0 = 0;
  int64_t x_max = 0;
  int64_t y_max = 0;
};

FrameLayout frame_layout(const Compositor& c, const CameraState& camera);

}  // namespace tavlet::encoder
