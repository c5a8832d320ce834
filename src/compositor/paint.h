#pragma once
// A small software canvas for the overlays of a frame (cursor, click effect,
// webcam tile, keystroke pill): shapes become coverage masks (anti-aliased by
// their distance to the outline), paints go through them source-over onto a
// premultiplied float picture, and shadows are the canvas's: the drawing's
// alpha blurred, moved and tinted, drawn before the drawing itself. The
// picture is then laid over the composed frame's rows.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "compositor/css_colour.h"

namespace tavlet::compositor {

struct RowWindow;

// A picture of output pixels [x0, x0 + w) x [y0, y0 + h), premultiplied
// red, green, blue, alpha in 0..1.
struct Sprite {
  int64_t x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<float> px;

  // Covers [x0, x1) x [y0, y1) and clears it.
  void reset(int64_t left, int64_t top, int64_t right, int64_t bottom);
  bool empty() const { return w <= 0 || h <= 0; }
};

// A sprite laid with its first pixel at (x0, y0) of the frame. A frame's
// overlays point at pictures their cache keeps from frame to frame (a kept
// cursor is moved by whole pixels) instead of copying them every frame.
struct LaidSprite {
  const Sprite* sprite = nullptr;
  int64_t x0 = 0, y0 = 0;
};

// The byte nearest v (halves away from zero) clamped to 0..255, as lround or
// round would give it, without their call: a float plus a half is exact in a
// double (the tiny floats for which it is not give 0 both ways), so
// truncating the sum rounds. It runs for every pixel of a layer.
inline uint8_t nearest_byte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(int64_t(double(v) + 0.5));
}

// Coverage 0..1 of a shape over a sprite's pixels.
using Mask = std::vector<float>;

// Coverage of a shape whose signed distance (negative inside) at a pixel centre is d.
inline float coverage_of(double d) { return static_cast<float>(std::clamp(0.5 - d, 0.0, 1.0)); }
// Coverage of a stroke of width `width` centred on an outline at distance d.
inline float stroke_coverage(double d, double width) {
  return static_cast<float>(std::clamp(width / 2 + 0.5 - std::fabs(d), 0.0, std::min(width, 1.0)));
}

// Output pixels [x0, x1] x [y0, y1] beyond which a shape covers nothing.
struct Bounds {
  double x0, y0, x1, y1;
  Bounds grown(double by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
};

// Calls `each(k, x, y)` for every pixel k of the sprite whose centre (x, y
// in output pixels) lies inside `within`.
template <class F>
void each_pixel_within(const Sprite& s, const Bounds& within, F each) {
  // Index v clamped to 0..n (a bound that is not a number covers nothing).
  auto index = [](double v, int64_t n) -> int64_t { return v >= 0 ? (v < double(n) ? int64_t(v) : n) : 0; };
  // First and one past the last pixel whose centre lies within [lo, hi].
  auto span = [&](double lo, double hi, int64_t origin, int64_t n) {
    return std::pair{index(std::ceil(lo - double(origin) - 0.5), n), index(std::floor(hi - double(origin) - 0.5) + 1, n)};
  };
  const auto [i0, i1] = span(within.x0, within.x1, s.x0, s.w);
  const auto [j0, j1] = span(within.y0, within.y1, s.y0, s.h);
  for (int64_t j = j0; j < j1; ++j) {
    const double y = double(s.y0 + j) + 0.5;
    for (int64_t i = i0; i < i1; ++i) each(size_t(j * s.w + i), double(s.x0 + i) + 0.5, y);
  }
}

// The mask of `coverage(x, y)` at each pixel centre (x, y in output pixels)
// inside `within`; the pixels whose centre lies beyond it are 0 unasked (a
// sprite's shadow margin is most of its pixels).
template <class F>
Mask make_mask(const Sprite& s, const Bounds& within, F coverage) {
  Mask m(size_t(std::max<int64_t>(s.w, 0) * std::max<int64_t>(s.h, 0)));
  each_pixel_within(s, within, [&](size_t k, double x, double y) { m[k] = coverage(x, y); });
  return m;
}

// Signed distances, negative inside.
double rounded_rect_distance(double x, double y, double left, double top, double width, double height, double radius);
double circle_distance(double x, double y, double cx, double cy, double r);

// A closed polygon: its fill coverage (non-zero winding) and the coverage of
// its outline stroked with mitred corners (the canvas's default join).
struct Polygon {
  std::vector<std::pair<double, double>> points;
  // The distance from a point to the outline and whether the point is
  // inside: what both the fill and the stroke of a pixel start from.
  struct Edge {
    double distance = 0;
    bool inside = false;
  };
  Edge edge(double x, double y) const;
  float fill(double x, double y) const {
    const Edge e = edge(x, y);
    return coverage_of(e.inside ? -e.distance : e.distance);
  }
  // The outline stroked at `width`, its corners' mitre wedges worked out once
  // for every pixel asked after.
  struct Stroke {
    const Polygon* outline = nullptr;
    double width = 0;
    struct Wedge {
      std::array<std::pair<double, double>, 4> points;
      size_t count = 0;
      // Its bounds grown by half a pixel: beyond them it covers nothing.
      double left = 0, top = 0, right = 0, bottom = 0;
    };
    std::vector<Wedge> wedges;
    float at(double x, double y) const { return at(x, y, outline->edge(x, y).distance); }
    // The same with the point's distance to the outline known.
    float at(double x, double y, double edge) const;
  };
  Stroke stroked(double width) const;
  float stroke(double x, double y, double width) const { return stroked(width).at(x, y); }
};

// Source-over of `paint(x, y)` (colour not premultiplied) through `mask`.
template <class P>
void paint_mask(Sprite& s, const Mask& mask, float global_alpha, P paint) {
  for (int64_t j = 0; j < s.h; ++j) {
    const double y = double(s.y0 + j) + 0.5;
    for (int64_t i = 0; i < s.w; ++i) {
      const size_t k = size_t(j * s.w + i);
      const float m = mask[k];
      if (m <= 0) continue;
      const Rgba c = paint(double(s.x0 + i) + 0.5, y);
      const float a = m * c.a * global_alpha;
      if (a <= 0) continue;
      float* p = s.px.data() + k * 4;
      p[0] = c.r / 255.0f * a + p[0] * (1 - a);
      p[1] = c.g / 255.0f * a + p[1] * (1 - a);
      p[2] = c.b / 255.0f * a + p[2] * (1 - a);
      p[3] = a + p[3] * (1 - a);
    }
  }
}

inline void paint_colour(Sprite& s, const Mask& mask, float global_alpha, Rgba colour) {
  paint_mask(s, mask, global_alpha, [&](double, double) { return colour; });
}

// The alpha a drawing leaves: its mask times its paint's alpha.
template <class P>
Mask drawn_alpha(const Sprite& s, const Mask& mask, P paint) {
  Mask a(mask.size());
  for (int64_t j = 0; j < s.h; ++j)
    for (int64_t i = 0; i < s.w; ++i) {
      const size_t k = size_t(j * s.w + i);
      if (mask[k] > 0) a[k] = mask[k] * paint(double(s.x0 + i) + 0.5, double(s.y0 + j) + 0.5).a;
    }
  return a;
}

// The canvas's shadow of a drawing whose alpha is `alpha`: blurred with a
// Gaussian of `sigma` output pixels (three box passes, as the canvas does),
// moved by (dx, dy), in `colour`. It blurs `alpha` in place: a caller done
// with it moves it in.
void paint_shadow(Sprite& s, Mask alpha, float global_alpha, Rgba colour, double sigma, double dx, double dy);

// Blurs a w x h plane in place (three box passes approximating a Gaussian).
void blur_plane(std::span<float> plane, int64_t w, int64_t h, double sigma);

// How far a shadow of `sigma` and offset reaches beyond its shape.
inline int64_t shadow_reach(double sigma, double dx, double dy) {
  return int64_t(std::ceil(3 * sigma + std::max(std::fabs(dx), std::fabs(dy)))) + 2;
}

// Lays the sprite over the BGRA rows `out` holds (the window's rows of a frame `width` wide).
void lay_sprite(const LaidSprite& laid, std::span<uint8_t> out, uint32_t width, uint32_t height, const RowWindow& rows);

}  // namespace tavlet::compositor
