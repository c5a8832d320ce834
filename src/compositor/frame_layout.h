#pragma once
// Per-frame placement of the recording: the 16.16 fixed-point walk over the
// source that the camera gives each output pixel, and the card in the output
// frame (fixed for the export), whose edge and band spans are defined on pixel
// centres in floats.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "compositor/compositor.h"

namespace tavlet::compositor {

struct FrameLayout {
  double scale = 1;  // output pixels per source pixel
  // 16.16 fixed point: output column X samples x0 + X * step, output row Y y0 + Y * step.
  int64_t step = 0;
  int64_t x0 = 0;
  int64_t y0 = 0;
  int64_t x_max = 0;
  int64_t y_max = 0;
};

// The camera of a frame: zoom about a centre, canvas pixels.
struct Camera {
  double zoom = 1, center_x = 960, center_y = 540;
};

FrameLayout frame_layout(const Compositor& c, const Camera& camera);

// The card in the output frame, output pixels.
struct CardShape {
  float center_x = 0, center_y = 0;
  float half_width = 0, half_height = 0;
  float radius = 0;
  int64_t first_row = 0, end_row = 0;  // rows that hold a part of the card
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

// A pixel's share of the card: 1 deep inside, 0 outside, between on its edge.
inline float card_coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// The card's columns of output row r (found by bisection), and of every row.
CardRowColumns card_row_columns(const CardShape& card, int64_t width, int64_t r);
std::vector<CardRowColumns> card_row_table(const Compositor& c);

// The layers that are the same in every frame: the background, the card's
// two shadows and the card, as the preview paints them.
std::vector<uint8_t> build_still_layer(const Compositor& c);

}  // namespace tavlet::compositor
