#include "compositor/overlays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "compositor/text.h"

namespace tavlet::compositor {
namespace {

// Output pixels of canvas points.
struct View {
  double left = 0, s = 1;
  double x(double canvas_x) const { return (canvas_x - left) * s; }
  double y(double canvas_y) const { return canvas_y * s; }
};

struct Box {
  double x0, y0, x1, y1;
  Box grown(double by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
  Box joined(const Box& o) const { return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)}; }
  // Where a mask of a shape inside the box can be other than 0: a pixel
  // centre further than half a pixel (plus a margin) from it is uncovered.
  Bounds covered(double stroke_half_width = 0) const { return Bounds{x0, y0, x1, y1}.grown(stroke_half_width + 1.5); }
};

// A sprite over a box, clipped to the frame; false when nothing of it is inside.
bool open_sprite(Sprite& s, const Box& b, const Compositor& c) {
  const int64_t left = std::max<int64_t>(int64_t(std::floor(b.x0)), 0);
  const int64_t top = std::max<int64_t>(int64_t(std::floor(b.y0)), 0);
  const int64_t right = std::min<int64_t>(int64_t(std::ceil(b.x1)) + 1, c.width);
  const int64_t bottom = std::min<int64_t>(int64_t(std::ceil(b.y1)) + 1, c.height);
  if (left >= right || top >= bottom) return false;
  s.reset(left, top, right, bottom);
  return true;
}

// Draws `mask` in `colour` as the canvas does with a shadow set: the shadow first.
void draw_with_shadow(Sprite& s, const Mask& mask, Rgba colour, float alpha, const ShadowLook* shadow, double scale) {
  if (shadow && shadow->colour.a > 0) {
    Mask drawn = mask;
    for (float& v : drawn) v *= colour.a;
    paint_shadow(s, std::move(drawn), alpha, shadow->colour, shadow->blur * scale / 2, shadow->offset_x * scale,
                 shadow->offset_y * scale);
  }
  paint_colour(s, mask, alpha, colour);
}

const Rgba kBlack{0, 0, 0, 1};

// A sprite over a box, not clipped (its pixels are laid where they fall
// inside the frame); false when the box holds no pixel.
bool open_unclipped(Sprite& s, const Box& b) {
  const int64_t left = int64_t(std::floor(b.x0)), top = int64_t(std::floor(b.y0));
  const int64_t right = int64_t(std::ceil(b.x1)) + 1, bottom = int64_t(std::ceil(b.y1)) + 1;
  if (left >= right || top >= bottom) return false;
  s.reset(left, top, right, bottom);
  return true;
}

// The cursor's tip at output (ox, oy), drawn `k` times its look's size, with
// its shadow; clipped to the frame when `c` is given.
void draw_cursor(Sprite& s, const CursorShapeLook& look, double ox, double oy, double k, double view_scale,
                 const Compositor* c) {
  s.reset(0, 0, 0, 0);
  const double half_stroke = look.has_stroke ? look.width * k / 2 : 0;
  const ShadowLook& sh = look.shadow;
  const double w = look.width * k;
  Polygon poly;
  Polygon::Stroke outline;
  Box shape{ox, oy, ox, oy};
  if (!look.points.empty()) {
    for (const auto& [px, py] : look.points) {
      poly.points.emplace_back(ox + px * k, oy + py * k);
      shape = shape.joined({ox + px * k, oy + py * k, ox + px * k, oy + py * k});
    }
    // The stroke reaches half its width beyond the outline, and its corners
    // as far as their mitres: the box is the outline's, grown, with each
    // corner's wedge (and no wider, as the cursor is drawn anew on most
    // frames while its scale follows the pointer's speed).
    shape = shape.grown(half_stroke);
    if (look.has_stroke) {
      outline = poly.stroked(w);
      for (const Polygon::Stroke::Wedge& wedge : outline.wedges)
        shape = shape.joined({wedge.left, wedge.top, wedge.right, wedge.bottom});
    }
  } else {
    shape = Box{ox, oy, ox, oy}.grown(look.radius * k + half_stroke + 1);
  }
  const Box reach = shape.joined(
      shape.grown(double(shadow_reach(sh.blur * view_scale / 2, sh.offset_x * view_scale, sh.offset_y * view_scale))));
  if (!(c ? open_sprite(s, reach, *c) : open_unclipped(s, reach))) return;
  const double r = look.radius * k;
  const Bounds within = shape.covered();
  Mask fill, stroke;
  if (look.points.empty()) {
    fill = make_mask(s, within, [&](double x, double y) { return coverage_of(circle_distance(x, y, ox, oy, r)); });
    if (look.has_stroke)
      stroke = make_mask(s, within, [&](double x, double y) { return stroke_coverage(circle_distance(x, y, ox, oy, r), w); });
  } else {
    // The fill and the stroke of a pixel both start from its distance to the
    // outline: it is found once for the two.
    fill.assign(size_t(s.w * s.h), 0.0f);
    if (look.has_stroke) stroke.assign(fill.size(), 0.0f);
    each_pixel_within(s, within, [&](size_t at, double x, double y) {
      const Polygon::Edge e = poly.edge(x, y);
      fill[at] = coverage_of(e.inside ? -e.distance : e.distance);
      if (look.has_stroke) stroke[at] = outline.at(x, y, e.distance);
    });
  }
  draw_with_shadow(s, fill, look.fill, 1, &sh, view_scale);
  if (look.has_stroke) draw_with_shadow(s, stroke, look.stroke, 1, &sh, view_scale);
}

// The cursor moves and pulses by amounts far below a pixel from one frame to
// the next. Placed at the nearest eighth of a pixel and scaled to the nearest
// 1/256 (differences below what the preview's own rasterising tells apart), a
// few sprites, each drawn once at its phase within a pixel and moved by whole
// pixels, serve frame after frame.
constexpr double kCursorPlaceSteps = 8;
constexpr double kCursorScaleSteps = 256;
constexpr size_t kKeptCursors = 64;
// Beyond these the cursor is drawn for its frame alone, clipped to it: a
// cursor made huge by its settings, or placed far outside the frame.
constexpr double kKeptCursorMaxSide = 1024;
constexpr double kKeptCursorMaxPlace = 1 << 20;

std::optional<LaidSprite> cursor_sprite(const Compositor& c, const View& v, const MotionFrame& m, OverlayCache& cache) {
  const CompositorSettings& set = c.settings;
  const Looks& L = looks();
  const std::string& style = set.cursor_style.empty() ? L.defaults.cursor_style : set.cursor_style;
  const auto it = L.cursors.find(style);
  if (it == L.cursors.end() || !m.cursor_shown) return std::nullopt;
  const CursorShapeLook& look = it->second;
  const double size = (set.cursor_size != 0 ? set.cursor_size : L.defaults.cursor_size) / 100;
  // The cursor sits where the camera shows its point; the zoom moves it, its size stays.
  const double dx = m.center_x + (m.cursor.x - m.center_x) * m.zoom;
  const double dy = m.center_y + (m.cursor.y - m.center_y) * m.zoom;
  const double ox = std::round(v.x(dx) * kCursorPlaceSteps) / kCursorPlaceSteps;
  const double oy = std::round(v.y(dy) * kCursorPlaceSteps) / kCursorPlaceSteps;
  const double k = std::round(m.cursor_scale * size * v.s * kCursorScaleSteps) / kCursorScaleSteps;
  if (!std::isfinite(ox) || !std::isfinite(oy) || !std::isfinite(k)) return std::nullopt;
  double shape_side = 2 * look.radius;
  for (const auto& [px, py] : look.points) shape_side = std::max({shape_side, 2 * std::fabs(px), 2 * std::fabs(py)});
  const double extent = (shape_side + (look.has_stroke ? look.width * 10 : 0)) * k +
                        2 * double(shadow_reach(look.shadow.blur * v.s / 2, look.shadow.offset_x * v.s,
                                                look.shadow.offset_y * v.s));
  if (!(std::fabs(ox) < kKeptCursorMaxPlace && std::fabs(oy) < kKeptCursorMaxPlace && extent < kKeptCursorMaxSide)) {
    draw_cursor(cache.cursor_once, look, ox, oy, k, v.s, &c);
    return LaidSprite{&cache.cursor_once, cache.cursor_once.x0, cache.cursor_once.y0};
  }
  // Everything else is the compositor's: the same phase and scale draw the same sprite.
  const double ix = std::floor(ox), iy = std::floor(oy);
  const std::array key{ox - ix, oy - iy, k};
  const OverlayCache::KeptCursor* kept = nullptr;
  for (const OverlayCache::KeptCursor& entry : cache.cursors)
    if (entry.key == key) kept = &entry;
  if (!kept) {
    // A new entry, or the oldest one drawn over in its own buffer.
    OverlayCache::KeptCursor* entry = nullptr;
    if (cache.cursors.size() < kKeptCursors) {
      entry = &cache.cursors.emplace_back();
    } else {
      cache.next_cursor %= kKeptCursors;
      entry = &cache.cursors[cache.next_cursor++];
    }
    entry->key = key;
    draw_cursor(entry->sprite, look, key[0], key[1], k, v.s, nullptr);
    kept = entry;
  }
  return LaidSprite{&kept->sprite, kept->sprite.x0 + int64_t(ix), kept->sprite.y0 + int64_t(iy)};
}

bool hex6(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  return std::all_of(text.begin() + 1, text.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; });
}

const Sprite* click_sprite(const Compositor& c, const View& v, const MotionFrame& m, OverlayCache& cache) {
  Sprite& s = cache.click;
  const CompositorSettings& set = c.settings;
  const Looks& L = looks();
  if (!set.click_effect_enabled || !m.cursor_shown || !m.click_active) return nullptr;
  const std::string& style = set.click_effect_style.empty() ? L.defaults.click_effect_style : set.click_effect_style;
  const auto it = L.click_effects.find(style);
  if (it == L.click_effects.end()) return nullptr;
  const ClickRecipe& recipe = it->second;
  const Rgba colour = css_colour_or(hex6(set.click_effect_color) ? set.click_effect_color : L.defaults.click_effect_color, kBlack);
  const double size = set.click_effect_size != 0 ? set.click_effect_size : L.defaults.click_effect_size;
  const double p = std::clamp(m.click_progress, 0.0, 1.0);
  const double radius = std::max(L.click_start_radius, L.click_start_radius + size * (1 - std::pow(1 - p, 3)));
  const auto alpha = float(std::clamp(1 - L.click_fade * p * p, 0.0, 1.0));
  const double cx = v.x(m.center_x + (m.cursor.x - m.center_x) * m.zoom);
  const double cy = v.y(m.center_y + (m.cursor.y - m.center_y) * m.zoom);
  const double R = radius * v.s;
  double reach = R + 2;
  for (const ClickStrokeLook& k : recipe.strokes)
    reach = std::max(reach, k.radius * R + k.width * v.s / 2 + double(shadow_reach(k.blur * v.s / 2, 0, 0)));
  if (!open_sprite(s, Box{cx, cy, cx, cy}.grown(reach), c)) return nullptr;
  const Box centre{cx, cy, cx, cy};
  if (!recipe.disc.empty()) {
    const Mask disc = make_mask(s, centre.grown(R).covered(), [&](double x, double y) { return coverage_of(circle_distance(x, y, cx, cy, R)); });
    // The disc's radial gradient: the effect colour with alphas between stops, padded.
    const auto& stops = recipe.disc;
    paint_mask(s, disc, alpha, [&](double x, double y) {
      const double t = R > 0 ? std::hypot(x - cx, y - cy) / R : 0;
      double byte = t <= stops.front().first ? stops.front().second : stops.back().second;
      for (size_t n = 1; n < stops.size() && t > stops.front().first; ++n) {
        if (t < stops[n].first) {
          const double f = (t - stops[n - 1].first) / (stops[n].first - stops[n - 1].first);
          byte = stops[n - 1].second + (stops[n].second - stops[n - 1].second) * f;
          break;
        }
      }
      Rgba px = colour;
      px.a = float(byte / 255.0);
      return px;
    });
  }
  for (const ClickStrokeLook& k : recipe.strokes) {
    const double r = k.radius * R, w = k.width * v.s;
    const Mask ring = make_mask(s, centre.grown(r).covered(w / 2),
                                [&](double x, double y) { return stroke_coverage(circle_distance(x, y, cx, cy, r), w); });
    const ShadowLook shadow{colour, k.blur, 0, 0};
    draw_with_shadow(s, ring, k.colour.value_or(colour), alpha, &shadow, v.s);
  }
  return &s;
}

double webcam_corner(const std::string& shape, double side) {
  const WebcamLook& W = looks().webcam;
  return shape == "squircle" ? std::max(W.min_radius, W.squircle_radius * side) : W.rounded_radius_px;
}

Rgba sample_picture(const WebcamPicture& pic, double u, double v) {
  // Bilinear between pixel centres, clamped to the picture's edge.
  const double fx = std::clamp(u - 0.5, 0.0, double(pic.width - 1));
  const double fy = std::clamp(v - 0.5, 0.0, double(pic.height - 1));
  const auto x0 = uint32_t(fx), y0 = uint32_t(fy);
  const uint32_t x1 = std::min(x0 + 1, pic.width - 1), y1 = std::min(y0 + 1, pic.height - 1);
  const double ax = fx - x0, ay = fy - y0;
  auto at = [&](uint32_t x, uint32_t y, int ch) { return double(pic.pixels[(size_t(y) * pic.width + x) * 4 + ch]); };
  auto mix = [&](int ch) {
    return float((at(x0, y0, ch) * (1 - ax) + at(x1, y0, ch) * ax) * (1 - ay) +
                 (at(x0, y1, ch) * (1 - ax) + at(x1, y1, ch) * ax) * ay);
  };
  return {mix(2), mix(1), mix(0), 1};
}

const Sprite* webcam_sprite(const Compositor& c, const View& v, const WebcamPlacement& place, const WebcamPicture& pic,
                           OverlayCache& cache) {
  Sprite& s = cache.webcam;
  const CompositorSettings& set = c.settings;
  const Looks& L = looks();
  const WebcamLook& W = L.webcam;
  if (!set.show_webcam || !pic.pixels || pic.width == 0 || pic.height == 0) return nullptr;
  const std::string& shape = set.webcam_shape.empty() ? L.defaults.webcam_shape : set.webcam_shape;
  const bool floating = set.webcam_float3d;
  const double g = place.side * v.s;
  const double x = v.x(place.x), y = v.y(place.y), shadow_y = v.y(place.shadow_y);
  const double corner = webcam_corner(shape, place.side) * v.s;
  const bool circle = shape == "circle";
  auto distance = [&](double px, double py, double top) {
    return circle ? circle_distance(px, py, x + g / 2, top + g / 2, g / 2)
                  : rounded_rect_distance(px, py, x, top, g, g, corner);
  };
  const double ring = set.webcam_border_enabled ? std::max(1.0, set.webcam_border_width) * v.s : 0;
  const double float_sigma = W.float_blur_per_side * place.side * v.s;
  const double reach = floating ? double(shadow_reach(float_sigma, 0, 0))
                                : double(shadow_reach(W.shadow.blur * v.s / 2, 0, W.shadow.offset_y * v.s));
  const Box tile{x, y, x + g, y + g};
  const auto alpha = float(std::clamp(place.opacity, 0.0, 1.0));
  // The shadow and the tile's shape stay while the tile stays: only the picture is drawn anew.
  const std::array key{x, y, g, shadow_y, double(alpha)};
  if (!cache.webcam_valid || cache.webcam_key != key) {
    const Box under_box{x, floating ? shadow_y : y, x + g, (floating ? shadow_y : y) + g};
    if (!open_sprite(s, tile.grown(ring / 2 + 1).joined(under_box.grown(reach)), c)) return nullptr;
    const Mask clip = make_mask(s, tile.covered(), [&](double px, double py) { return coverage_of(distance(px, py, y)); });
    if (floating) {
      std::vector<float> blurred =
          make_mask(s, under_box.covered(), [&](double px, double py) { return coverage_of(distance(px, py, shadow_y)); });
      blur_plane(blurred, s.w, s.h, float_sigma);
      paint_colour(s, blurred, alpha, W.float_shadow);
    } else {
      draw_with_shadow(s, clip, W.fill, alpha, &W.shadow, v.s);
    }
    cache.webcam_valid = true;
    cache.webcam_key = key;
    cache.webcam_under = s;
    cache.webcam_clip = clip;
  }
  s = cache.webcam_under;
  const Mask& clip = cache.webcam_clip;
  // The picture covers the tile: its centre square, proportions kept.
  const double side = std::min(pic.width, pic.height);
  const double sx = (pic.width - side) / 2, sy = (pic.height - side) / 2;
  paint_mask(s, clip, alpha, [&](double px, double py) {
    return sample_picture(pic, sx + (px - x) / g * side, sy + (py - y) / g * side);
  });
  if (floating) {
    const Mask top = make_mask(s, tile.covered(), [&](double px, double py) {
      const double in_rect = coverage_of(rounded_rect_distance(px, py, x, y, g, g / 2, 0));
      return float(in_rect) * clip[size_t((int64_t(py) - s.y0) * s.w + (int64_t(px) - s.x0))];
    });
    paint_mask(s, top, alpha, [&](double, double py) {
      Rgba c2 = W.gloss;
      c2.a = float(W.gloss.a * std::clamp(1 - (py - y) / (g / 2), 0.0, 1.0));
      return c2;
    });
  }
  if (ring > 0) {
    const Rgba colour = css_colour_or(set.webcam_border_color.empty() ? L.defaults.webcam_border_color
                                                                      : set.webcam_border_color,
                                      kBlack);
    const Mask stroke = make_mask(s, tile.covered(ring / 2),
                                  [&](double px, double py) { return stroke_coverage(distance(px, py, y), ring); });
    paint_colour(s, stroke, alpha, colour);
  }
  return &s;
}

const Sprite* pill_sprite(const Compositor& c, const View& v, const MotionFrame& m, OverlayCache& cache) {
  if (!c.settings.show_keystrokes || !m.keystroke || m.keystroke->empty() || !c.glyphs) return nullptr;
  // The pill's place is the compositor's: its text alone makes it.
  if (cache.pill_valid && cache.pill_text == *m.keystroke) return &cache.pill;
  Sprite& s = cache.pill;
  cache.pill_valid = false;
  const Looks& L = looks();
  const KeystrokeLook& K = L.keystrokes;
  GlyphCache& font = *c.glyphs;
  const std::string& text = *m.keystroke;
  const CanvasRect& content = c.geometry.content;
  // Measured and laid out in canvas pixels, as the preview does, then scaled.
  const double text_width = font.measure(text, K.font_px);
  const double width = text_width + 2 * K.padding_x;
  const double top = content.y + content.height - K.bottom_px;
  const double left = (L.canvas_width - width) / 2;
  const double x = v.x(left), y = v.y(top), w = width * v.s, h = K.height * v.s, r = K.radius * v.s;
  const double reach = double(shadow_reach(K.shadow.blur * v.s / 2, 0, K.shadow.offset_y * v.s));
  if (!open_sprite(s, Box{x, y, x + w, y + h}.grown(reach + K.stroke_width * v.s), c)) return nullptr;
  const Box shape{x, y, x + w, y + h};
  const Mask body = make_mask(s, shape.covered(),
                              [&](double px, double py) { return coverage_of(rounded_rect_distance(px, py, x, y, w, h, r)); });
  draw_with_shadow(s, body, K.fill, 1, &K.shadow, v.s);
  const double sw = K.stroke_width * v.s;
  const Mask outline =
      make_mask(s, shape.covered(sw / 2),
                [&](double px, double py) { return stroke_coverage(rounded_rect_distance(px, py, x, y, w, h, r), sw); });
  draw_with_shadow(s, outline, K.stroke, 1, &K.shadow, v.s);
  Mask glyphs(body.size(), 0.0f);
  const double size = K.font_px * v.s;
  const double baseline = v.y(top + K.height / 2) + font.middle_to_baseline(size);
  font.draw(s, glyphs, text, size, v.x(L.canvas_width / 2) - text_width * v.s / 2, baseline);
  draw_with_shadow(s, glyphs, K.text, 1, &K.shadow, v.s);
  cache.pill_valid = true;
  cache.pill_text = text;
  return &s;
}

}  // namespace

std::vector<LaidSprite> frame_overlays(const Compositor& c, const FrameState& state, OverlayCache& cache) {
  std::vector<LaidSprite> out;
  if (!state.motion) return out;
  const View v{c.geometry.view.left, c.geometry.view.scale};
  const MotionFrame& m = state.motion->motion;
  auto keep = [&](const Sprite* s) {
    if (s && !s->empty()) out.push_back({s, s->x0, s->y0});
  };
  if (const auto cursor = cursor_sprite(c, v, m, cache); cursor && !cursor->sprite->empty()) out.push_back(*cursor);
  keep(click_sprite(c, v, m, cache));
  keep(webcam_sprite(c, v, state.motion->webcam, state.webcam, cache));
  keep(pill_sprite(c, v, m, cache));
  return out;
}

}  // namespace tavlet::compositor
