/*
 * Builds an export's BGRA background in one of two ways: cropping a wallpaper picture scaled to
 * cover the canvas, or evaluating the looks' drawn layers per pixel. paint_layers composites Fill,
 * Linear and Radial layers in order, taking colours from colour_at over sorted stops. Radial
 * layers get their gradient position from conical_position, which solves the two-circle gradient
 * equation. build_background_with_dirs maps each output pixel centre to canvas coordinates through
 * CanvasView and paints rows in parallel with TBB. build_background only supplies the default
 * wallpaper folders.
 */
#include "compositor/background.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "compositor/paint.h"
#include "compositor/wallpaper.h"

namespace tavlet::compositor {
namespace {

// The colour of a gradient at t, stops padded beyond their ends and mixed
// without premultiplying, as the canvas draws gradients. Stops are sorted.
Rgba colour_at(std::span<const ColourStop> stops, double t) {
  // No stops gives a default-constructed colour.
  if (stops.empty()) return {};
  if (t <= stops.front().offset) return stops.front().colour;
  if (t >= stops.back().offset) return stops.back().colour;
  // Stops at the first stop whose offset exceeds t. With stops 0, 0.5 and 1 and t = 0.75, k = 2,
  // so a = 0.5, b = 1 and s = 0.5.
  size_t k = 1;
  while (k + 1 < stops.size() && t >= stops[k].offset) ++k;
  const ColourStop& a = stops[k - 1];
  const ColourStop& b = stops[k];
  const double span = b.offset - a.offset;
  // Two stops at the same offset have zero span, so s = 1 takes b's colour as a hard edge.
  const float s = span > 0 ? float((t - a.offset) / span) : 1.0f;
  auto mix = [s](float from, float to) { return from + (to - from) * s; };
  return {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b),
          mix(a.colour.a, b.colour.a)};
}

// The gradient position of a point in a gradient from the circle (c0, r0)
// to the circle (c1, r1): the largest w with |p - c(w)| = r(w) and r(w) >= 0.
// Nothing when no circle passes through the point.
std::optional<double> conical_position(double px, double py, double x0, double y0, double r0, double x1, double y1,
                                       double r1) {
  // |p − c0 − w·cd| = r0 + w·dr squared gives a·w² − 2b·w + c = 0 with these a, b and c.
  const double cdx = x1 - x0, cdy = y1 - y0, dr = r1 - r0;
  const double pdx = px - x0, pdy = py - y0;
  const double a = cdx * cdx + cdy * cdy - dr * dr;
  const double b = pdx * cdx + pdy * cdy + r0 * dr;
  const double c = pdx * pdx + pdy * pdy - r0 * r0;
  auto valid = [&](double w) { return r0 + w * dr >= 0; };
  // With a near zero the equation is linear, −2b·w + c = 0, which gives w = c / (2b).
  if (std::fabs(a) < 1e-9) {
    if (std::fabs(b) < 1e-12) return std::nullopt;
    const double w = c / (2 * b);
    return valid(w) ? std::optional(w) : std::nullopt;
  }
  const double disc = b * b - a * c;
  if (disc < 0) return std::nullopt;
  const double root = std::sqrt(disc);
  const double w1 = (b + root) / a, w2 = (b - root) / a;
  // The larger root is tried first, so the circle drawn later wins; a root is only accepted when
  // its radius r0 + w·dr is non-negative.
  const double hi = std::max(w1, w2), lo = std::min(w1, w2);
  if (valid(hi)) return hi;
  if (valid(lo)) return lo;
  return std::nullopt;
}

// Straight-alpha blend onto an opaque pixel: a colour with a = 0 leaves it unchanged.
void over(float* rgb, const Rgba& c) {
  for (int ch = 0; ch < 3; ++ch) {
    const float v = ch == 0 ? c.r : ch == 1 ? c.g : c.b;
    rgb[ch] = rgb[ch] * (1 - c.a) + v * c.a;
  }
}

uint8_t to_byte(float v) { return nearest_byte(v); }

}  // namespace

// Layer points are fractions of the canvas size, while r0_px is in pixels and r1 is a fraction of
// the width. A linear layer projects (p − a) onto d over |d|²: from (0, 0) to (W, 0), the point x
// = W/2 gives t = 0.5. A zero-length line, or no stops, draws nothing.
void paint_layers(std::span<const BackgroundLayer> layers, double x, double y, float* rgb) {
  const Looks& L = looks();
  const double W = L.canvas_width, H = L.canvas_height;
  for (const BackgroundLayer& l : layers) {
    switch (l.kind) {
      case BackgroundLayer::Kind::Fill:
        over(rgb, l.colour);
        break;
      case BackgroundLayer::Kind::Linear: {
        const double ax = l.x0 * W, ay = l.y0 * H, dx = l.x1 * W - ax, dy = l.y1 * H - ay;
        const double len2 = dx * dx + dy * dy;
        if (len2 <= 0 || l.stops.empty()) break;
        over(rgb, colour_at(l.stops, ((x - ax) * dx + (y - ay) * dy) / len2));
        break;
      }
      case BackgroundLayer::Kind::Radial: {
        if (l.stops.empty()) break;
        const auto w = conical_position(x, y, l.x0 * W, l.y0 * H, l.r0_px, l.x1 * W, l.y1 * H, l.r1 * W);
        if (w) over(rgb, colour_at(l.stops, *w));
        break;
      }
    }
  }
}

std::vector<uint8_t> build_background_with_dirs(
    uint32_t width, uint32_t height, CanvasView view, std::string_view bg_type, std::string_view solid_color,
    const std::optional<std::vector<std::string>>& custom_gradient_colors,
    std::span<const std::string> wallpaper_dirs, std::span<const ReplacedColumns> replaced) {
  const Looks& L = looks();
  const size_t stride = size_t{width} * 4;
  // Zero-filled, and empty when either side is 0, which returns at once.
  std::vector<uint8_t> out(stride * height, 0);
  if (out.empty()) return out;
  // A non-positive scale is treated as 1.
  const double s = view.scale > 0 ? view.scale : 1;

  std::vector<BackgroundLayer> layers;
  if (const auto wallpaper = L.wallpapers.find(bg_type); wallpaper != L.wallpapers.end()) {
    // The picture covers the whole canvas; the frame shows its part.
    const auto cw = static_cast<uint32_t>(std::max(std::lround(L.canvas_width * s), long{width}));
    const auto ch = static_cast<uint32_t>(std::max(std::lround(L.canvas_height * s), long{height}));
    if (auto picture = load_wallpaper_from(wallpaper_dirs, cw, ch, wallpaper->second)) {
      // The crop's left edge is clamped so that width columns always fit in the picture.
      const auto left = static_cast<size_t>(std::clamp<long>(std::lround(view.left * s), 0, long(cw - width)));
      for (uint32_t row = 0; row < height; ++row)
        std::memcpy(out.data() + row * stride, picture->data() + (size_t{row} * cw + left) * 4, stride);
      return out;
    }
    // The preview shows this until its picture loads, and for one that never does.
    layers = {BackgroundLayer{.kind = BackgroundLayer::Kind::Fill, .colour = L.loading_colour}};
  } else {
    layers = background_layers(bg_type, solid_color, custom_gradient_colors);
  }
  // Each task writes only its own rows, so no locking is needed.
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, height), [&](const tbb::blocked_range<uint32_t>& rows) {
    for (uint32_t row = rows.begin(); row != rows.end(); ++row) {
      uint8_t* px = out.data() + row * stride;
      const double y = (row + 0.5) / s;
      const ReplacedColumns skip = row < replaced.size() ? replaced[row] : ReplacedColumns{};
      for (uint32_t col = 0; col < width; ++col, px += 4) {
        // Alpha is written before the skip, so replaced pixels are opaque black.
        px[3] = 255;
        if (col >= skip.first && col < skip.second) continue;
        float rgb[3] = {0, 0, 0};  // the cleared canvas under the layers
        paint_layers(layers, view.left + (col + 0.5) / s, y, rgb);
        // Layers work in RGB order; output bytes are B, G, R.
        px[0] = to_byte(rgb[2]);
        px[1] = to_byte(rgb[1]);
        px[2] = to_byte(rgb[0]);
      }
    }
  });
  return out;
}

std::vector<uint8_t> build_background(uint32_t width, uint32_t height, CanvasView view, std::string_view bg_type,
                                      std::string_view solid_color,
                                      const std::optional<std::vector<std::string>>& custom_gradient_colors,
                                      std::span<const ReplacedColumns> replaced) {
  const auto dirs = default_wallpaper_dirs();
  return build_background_with_dirs(width, height, view, bg_type, solid_color, custom_gradient_colors, dirs, replaced);
}

// Order is wallpapers, "solid", "custom", drawn presets, then "gradient".
std::vector<std::string> background_ids() {
  const Looks& L = looks();
  std::vector<std::string> ids;
  for (const auto& [id, file] : L.wallpapers) ids.push_back(id);
  ids.emplace_back("solid");
  ids.emplace_back("custom");
  for (const auto& [id, layers] : L.backgrounds) ids.push_back(id);
  ids.emplace_back("gradient");
  return ids;
}

}  // namespace tavlet::compositor
