/*
 * Draws the cursor into a composed BGRA frame. draw_cursor picks a style by name and maps the
 * cursor's source position through the camera centre and scale to output pixels. It derives a size
 * unit u from the output height and cursor_size, then hands a Frame, a row window over the output
 * buffer, to one of three painters: a glow disc, a two-tone dot or an outlined arrow polygon. Each
 * painter clips to the frame and the window and writes only the blue, green and red bytes.
 */
#include "compositor/cursor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "compositor/camera.h"
#include "compositor/frame_math.h"

namespace tavlet::compositor {
namespace {

struct Point {
  float x, y;
};

// Outlines in cursor units, hotspot at (0, 0), closed polygons.
constexpr std::array<Point, 7> kArrow = {{{0, 0}, {0, 20}, {5, 15.5f}, {9, 23.5f}, {12, 22}, {8, 14}, {15, 14}}};
constexpr std::array<Point, 4> kWindowsArrow = {{{0, 0}, {0, 21}, {4.5f, 16}, {15, 16}}};

enum class CursorKind : uint8_t { None, Glow, Minimal, Windows, Arrow };

struct CursorLook {
  CursorKind kind = CursorKind::Arrow;
  uint8_t fill_bgr[3] = {0, 0, 0};
};

// Names not listed here, including the settings' default "mac", give the arrow with a black fill.
CursorLook look_for(std::string_view style) {
  if (style == "none") return {CursorKind::None};
  if (style == "glow") return {CursorKind::Glow};
  if (style == "minimal") return {CursorKind::Minimal};
  if (style == "windows") return {CursorKind::Windows};
  if (style == "amber") return {CursorKind::Arrow, {11, 158, 245}};
  if (style == "laser") return {CursorKind::Arrow, {68, 68, 239}};
  if (style == "emerald") return {CursorKind::Arrow, {129, 185, 16}};
  return {CursorKind::Arrow};
}

// The buffer starts at row rows.first, so at() offsets j by it. end_row turns an inclusive last
// row into an exclusive bound capped by the window.
struct Frame {
  std::span<uint8_t> bytes;
  int64_t width = 0, height = 0;
  RowWindow rows;
  uint8_t* at(int64_t i, int64_t j) const { return bytes.data() + ((j - rows.first) * width + i) * 4; }
  // The rows j0..j1 of a shape, limited to the window.
  int64_t first_row(int64_t j0) const { return std::max<int64_t>(j0, rows.first); }
  int64_t end_row(int64_t j1) const { return std::min<int64_t>(j1 + 1, rows.end); }
};

void set_bgr(uint8_t* px, uint8_t b, uint8_t g, uint8_t r) {
  px[0] = b;
  px[1] = g;
  px[2] = r;
}

void lighten(uint8_t* px, uint32_t k) {
  if (k == 0) return;
  for (int ch = 0; ch < 3; ++ch) px[ch] = blend_k(px[ch], 255, k);
}

// Scales each channel by (255 - k) / 255 with integer truncation: k = 110 turns 200 into 113.
void darken(uint8_t* px, uint32_t k) {
  if (k == 0) return;
  for (int ch = 0; ch < 3; ++ch) px[ch] = static_cast<uint8_t>(px[ch] * (255 - k) / 255);
}

// Visits the pixels of the square around (x, y) with centre distance below
// `reach`, clipped to the frame.
template <class Paint>
void for_disc(const Frame& f, float x, float y, float reach, Paint paint) {
  const int64_t i0 = std::max<int64_t>(floor_i64(x - reach), 0);
  const int64_t i1 = std::min<int64_t>(f.width - 1, ceil_i64(x + reach));
  const int64_t j0 = std::max<int64_t>(floor_i64(y - reach), 0);
  const int64_t j1 = std::min<int64_t>(f.height - 1, ceil_i64(y + reach));
  for (int64_t j = f.first_row(j0); j < f.end_row(j1); ++j) {
    const float dy = static_cast<float>(j) + 0.5f - y;
    for (int64_t i = i0; i <= i1; ++i) {
      const float dx = static_cast<float>(i) + 0.5f - x;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < reach) paint(f.at(i, j), d);
    }
  }
}

// Solid white out to r/2. Between r/2 and r the glow's weight falls from 1 to 0, so with u = 1, r
// = 9 and d = 6.75 the weight is 0.5. From r to 2r a fainter halo starts at 0.45 and fades to 0.
// The glow colour is listed in blue, green, red order.
void draw_glow(const Frame& f, float x, float y, float u) {
  const float r = 9 * u;
  const float glow[3] = {233, 165, 14};  // blue, green, red
  for_disc(f, x, y, 2 * r, [&](uint8_t* px, float d) {
    if (d < r / 2) {
      set_bgr(px, 255, 255, 255);
      return;
    }
    const float a = d < r ? clampf(1 - (d - r / 2) / (r / 2), 0, 1) : 0.45f * clampf(1 - (d - r) / r, 0, 1);
    for (int ch = 0; ch < 3; ++ch) px[ch] = clamp_trunc_u8(float(px[ch]) * (1 - a) + glow[ch] * a);
  });
}

// With u = 1, r = 7: pixels nearer than 4.9 are dark grey 10, and the rest of the disc is white.
void draw_minimal(const Frame& f, float x, float y, float u) {
  const float r = 7 * u;
  for_disc(f, x, y, r, [&](uint8_t* px, float d) {
    const uint8_t v = d < 0.7f * r ? 10 : 255;
    set_bgr(px, v, v, v);
  });
}

// The projection is clamped to the segment's ends, and a zero-length segment gives the distance to
// a.
float segment_distance(float p, float q, Point a, Point b) {
  const float ex = b.x - a.x, ey = b.y - a.y;
  const float len2 = ex * ex + ey * ey;
  float t = 0;
  if (len2 > 0) t = clampf(((p - a.x) * ex + (q - a.y) * ey) / len2, 0, 1);
  const float dx = p - (a.x + t * ex), dy = q - (a.y + t * ey);
  return std::sqrt(dx * dx + dy * dy);
}

// The box reaches 18u right and 26u down from the hotspot, enough for the outline plus its 3-unit
// shadow. Pixel centres are divided by u into cursor units. An even-odd crossing count decides
// inside, and e is the nearest distance to any edge.
void draw_outline(const Frame& f, float x, float y, float u, std::span<const Point> outline,
                  const CursorLook& look) {
  const int64_t i0 = std::max<int64_t>(floor_i64(x), 0);
  const int64_t i1 = std::min<int64_t>(f.width - 1, ceil_i64(x + std::ceil(18 * u)));
  const int64_t j0 = std::max<int64_t>(floor_i64(y), 0);
  const int64_t j1 = std::min<int64_t>(f.height - 1, ceil_i64(y + std::ceil(26 * u)));
  if (!(i0 < i1 && j0 < j1)) return;
  const bool windows = look.kind == CursorKind::Windows;
  for (int64_t j = f.first_row(j0); j < f.end_row(j1); ++j) {
    const float q = (static_cast<float>(j) + 0.5f - y) / u;
    for (int64_t i = i0; i <= i1; ++i) {
      const float p = (static_cast<float>(i) + 0.5f - x) / u;
      bool inside = false;
      float e = INFINITY;
      for (size_t n = 0; n < outline.size(); ++n) {
        const Point a = outline[n];
        const Point b = outline[(n + 1) % outline.size()];
        // The first test only passes when a.y and b.y differ, so the division never divides by
        // zero.
        if ((q < a.y) != (q < b.y) && p < a.x + (q - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
        e = std::min(e, segment_distance(p, q, a, b));
      }
      uint8_t* px = f.at(i, j);
      if (inside) {
        if (windows || e < 1) set_bgr(px, 255, 255, 255);
        else set_bgr(px, look.fill_bgr[0], look.fill_bgr[1], look.fill_bgr[2]);
      } else if (e < 1.4f) {
        if (windows) set_bgr(px, 0, 0, 0);
        else lighten(px, trunc_u32((1.4f - e) / 1.4f * 255));
      } else if (e < 3) {
        darken(px, trunc_u32((3 - e) / 1.6f * (windows ? 90 : 110)));
      }
    }
  }
}

}  // namespace

void draw_cursor(const Compositor& c, double t_ms, const CameraState& camera, float scale,
                 std::span<uint8_t> out, RowWindow rows) {
  if (c.settings.mouse_samples.empty()) return;
  const CursorLook look = look_for(c.settings.cursor_style);
  if (look.kind == CursorKind::None) return;
  if (c.width == 0 || c.height == 0 || rows.first >= c.height) return;
  rows.end = std::min(rows.end, c.height);
  // The buffer must hold every window row: 100 rows of a 1920-wide frame need 768000 bytes.
  if (out.size() / 4 / c.width < rows.end - rows.first) return;

  const SourcePoint at = cursor_at(c, t_ms);
  const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
  // The offset from the camera centre is scaled and placed around the frame centre, so the cursor
  // tracks pan and zoom in position only.
  const float x = w / 2 + (at.x - camera.center_x) * scale;
  const float y = h / 2 + (at.y - camera.center_y) * scale;
  // Height 2160 with size 150 gives u = 2 * 1.5 = 3. Heights of 1080 or below use factor 1, and
  // the size percentage is clamped to 40..300.
  const float u = std::max(h / 1080, 1.0f) *
                  std::min(std::max(static_cast<float>(c.settings.cursor_size) / 100, 0.4f), 3.0f);
  const Frame frame{out, c.width, c.height, rows};
  switch (look.kind) {
    case CursorKind::Glow: draw_glow(frame, x, y, u); break;
    case CursorKind::Minimal: draw_minimal(frame, x, y, u); break;
    case CursorKind::Windows: draw_outline(frame, x, y, u, kWindowsArrow, look); break;
    default: draw_outline(frame, x, y, u, kArrow, look); break;
  }
}

}  // namespace tavlet::compositor
