#pragma once
// Per-frame placement of the recording: the card inside the output frame and
// the 16.16 fixed-point walk over the source that fills it. Computed once per
// frame, read by every row.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "compositor/compositor.h"

namespace tavlet::compositor {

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

// The card in the output frame, fixed for the whole export. Edge and shadow
// are defined in 32-bit floats on pixel centres.
struct CardShape {
  int64_t pad = 0;
  float radius = 0;
  float shadow = 0;
  int64_t card_width = 1;
  int64_t card_height = 1;
  float center_x = 0, center_y = 0;
  float half_width = 0, half_height = 0;
};

CardShape card_shape(const Compositor& c);

// The row term of the card distance for output row r.
inline float card_row_q(const CardShape& card, int64_t r) {
  return std::fabs(static_cast<float>(r) + 0.5f - card.center_y) - card.half_height + card.radius;
}

// Signed distance of the centre of pixel (column, row) to the rounded card,
// negative inside; `qy` is card_row_q of the row.
inline float card_distance(const CardShape& card, int64_t column, float qy) {
  const float qx = std::fabs(static_cast<float>(column) + 0.5f - card.center_x) - card.half_width + card.radius;
  const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
  return std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0f) - card.radius;
}

// The card's columns of output row r (found by bisection), and of every row.
CardRowColumns card_row_columns(const CardShape& card, int64_t width, int64_t r);
std::vector<CardRowColumns> card_row_table(const Compositor& c);

// The background with the card's shadow applied: the shadow does not depend on
// the camera, so it is drawn once per export instead of once per frame. Empty
// when the card has no shadow.
std::vector<uint8_t> shade_background(const Compositor& c);

}  // namespace tavlet::compositor
