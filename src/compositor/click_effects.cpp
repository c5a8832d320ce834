/*
 * Draws fading rings and discs at recorded clicks into a BGRA frame, following the camera's centre
 * and scale. draw_click_effects finds the clicks alive at t by binary search, since clicks must be
 * sorted by timestamp. It derives each click's radius, thickness and strength from its age. It
 * then blends each pixel of the click's bounding box by the weight effect_weight gives for the
 * chosen style at that pixel's distance.
 */
#include "compositor/click_effects.h"

#include <algorithm>
#include <cmath>

#include "compositor/frame_math.h"

namespace tavlet::compositor {
namespace {

// Per-click geometry in output pixels, computed once per click and read by effect_weight for every
// pixel.
struct EffectShape {
  float x = 0, y = 0;  // centre, output pixels
  float th = 0;        // ring half-width
  float radius = 0;
  float radius_div = 1;  // radius for divisions, at least 1
  float fill_fade = 0;
};

// d is the pixel's distance from the click centre and e its distance from the ring at radius.
// Weights can pass 1 (Ring peaks at 1.15); the caller clamps the final byte. Unknown styles draw
// as Ring: at e = th/2 a ring weighs 0.75 × 1.15 ≈ 0.86.
float effect_weight(ClickEffectStyle style, const EffectShape& s, float d) {
  const float e = std::fabs(d - s.radius);
  const float th = s.th;
  switch (style) {
    case ClickEffectStyle::Ripple: {
      float ring = 0;
      if (e < th) ring = (1 - (e / th) * (e / th)) * 1.1f;
      else if (e < 1.4f * th) ring = (1 - (e - th) / (0.4f * th)) * 0.2f;
      float fill = 0;
      if (d < s.radius) {
        const float g = 1 - std::min(d / s.radius_div, 1.0f);
        fill = g * g * s.fill_fade * 0.55f;
      }
      return std::min(ring + fill, 1.0f);
    }
    case ClickEffectStyle::SoftCircle:
      return d < s.radius ? std::pow(1 - d / s.radius_div, 1.6f) * 1.1f : 0.0f;
    case ClickEffectStyle::Neon: {
      const float outer = e < th ? (1 - e / th) * 1.1f : 0.0f;
      const float e2 = std::fabs(d - 0.55f * s.radius);
      const float inner = e2 < 0.9f * th ? (1 - e2 / (0.9f * th)) * 0.8f : 0.0f;
      return std::min(outer + inner, 1.0f);
    }
    case ClickEffectStyle::Ring:
    default:
      if (e < th) return (1 - (e / th) * (e / th)) * 1.15f;
      if (e < 1.5f * th) return (1 - (e - th) / (0.5f * th)) * 0.25f;
      return 0;
  }
}

}  // namespace

void draw_click_effects(std::span<const ClickPoint> clicks, double t, float center_x, float center_y,
                        float scale, float source_width, float source_height, uint32_t width,
                        uint32_t height, const ClickEffectSettings& fx, std::span<uint8_t> out,
                        RowWindow rows) {
  if (clicks.empty() || !fx.enabled) return;
  // A non-positive life time would divide 0 by 0: such effects never show.
  if (!(fx.duration_ms > 0)) return;
  if (width == 0 || height == 0 || rows.first >= height) return;
  const uint32_t row_end = std::min(rows.end, height);
  // Returns early if out is too small to hold the window's rows.
  if (out.size() / 4 / width < row_end - rows.first) return;

  const double born_after = t - fx.duration_ms;
  // Finds the first click with timestamp ≥ t - duration; the loop below stops at clicks born after
  // t.
  auto it = std::ranges::partition_point(
      clicks, [born_after](const ClickPoint& c) { return born_after > c.timestamp_ms; });
  const float alpha = colour_alpha(fx.color);
  const uint8_t cb = colour_blue(fx.color), cg = colour_green(fx.color), cr = colour_red(fx.color);
  const size_t stride = size_t{width} * 4;

  for (; it != clicks.end() && it->timestamp_ms <= t; ++it) {
    const float p = clampf(static_cast<float>(t - it->timestamp_ms) / fx.duration_ms, 0.0f, 1.0f);
    if (!(p < 1)) continue;
    // The colour's alpha is a 0–255 byte, so strength is in byte levels and falls as 1 - p².
    // Effects under half a level are skipped.
    const float strength = clampf(1 - p * p, 0.0f, 1.0f) * alpha;
    if (!(strength > 0.5f)) continue;

    EffectShape s;
    s.x = (it->x * source_width - center_x) * scale + float(width) / 2;
    s.y = (it->y * source_height - center_y) * scale + float(height) / 2;
    const float m = std::max(scale, 0.1f);
    s.th = std::max(fx.thickness * m, 1.8f);
    const float q = 1 - p;
    // The radius grows as an ease-out cubic from 8 to size + 8, times the scale (at least 0.1).
    // Size 40 at p = 0.5 gives 43.
    s.radius = ((1 - q * q * q) * fx.size + 8) * m;
    s.radius_div = std::max(s.radius, 1.0f);
    // Ripple's inner fill is gone by p ≈ 0.77.
    s.fill_fade = std::max(1 - 1.3f * p, 0.0f);

    const float b = s.th + s.radius + 3;
    const int64_t i0 = std::max<int64_t>(floor_i64(s.x - b), 0);
    const int64_t i1 = std::min<int64_t>(width - 1, ceil_i64(s.x + b));
    const int64_t j0 = std::max<int64_t>(floor_i64(s.y - b), 0);
    const int64_t j1 = std::min<int64_t>(height - 1, ceil_i64(s.y + b));
    // A box only one column or one row wide is skipped.
    if (!(i0 < i1 && j0 < j1)) continue;

    const int64_t j_end = std::min<int64_t>(j1 + 1, row_end);
    for (int64_t j = std::max<int64_t>(j0, rows.first); j < j_end; ++j) {
      // out starts at rows.first, so row j lies at offset j - rows.first. Pixels are sampled at
      // their centres.
      uint8_t* px = out.data() + (j - rows.first) * stride + i0 * 4;
      const float dy = static_cast<float>(j) + 0.5f - s.y;
      for (int64_t i = i0; i <= i1; ++i, px += 4) {
        const float dx = static_cast<float>(i) + 0.5f - s.x;
        const float d = std::sqrt(dx * dx + dy * dy);
        const float a = effect_weight(fx.style, s, d);
        if (!(a > 0.01f)) continue;
        // k is the blend level in 0–255, clamped because weights can pass 1.
        const uint32_t k = trunc_u32(std::min(a * strength, 255.0f));
        if (k == 0) continue;
        // Byte order is blue, green, red, alpha.
        px[0] = blend_k(px[0], cb, k);
        px[1] = blend_k(px[1], cg, k);
        px[2] = blend_k(px[2], cr, k);
        px[3] = 255;
      }
    }
  }
}

}  // namespace tavlet::compositor
