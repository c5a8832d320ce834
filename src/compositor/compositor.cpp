#include "compositor/compositor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "compositor/frame_layout.h"
#include "compositor/frame_math.h"
#include "compositor/paint.h"
#include "compositor/text.h"

namespace tavlet::compositor {
namespace {

FrameGeometry geometry_for(const CompositorSettings& s, uint32_t source_width, uint32_t source_height,
                           uint32_t height) {
  const Looks& L = looks();
  FrameGeometry g;
  const std::string& aspect = s.aspect_ratio.empty() ? L.defaults.aspect_ratio : s.aspect_ratio;
  const double fw = frame_width_for(aspect);
  g.view = {(L.canvas_width - fw) / 2, double(height) / L.canvas_height};
  const double p = s.padding;
  g.content = {g.view.left + p, p, fw - 2 * p, L.canvas_height - 2 * p};
  g.card_radius = std::max(L.card_min_radius, s.border_radius);
  const double taskbar = s.taskbar_height != 0 ? s.taskbar_height : L.defaults.taskbar_height;
  g.taskbar_factor = s.hide_taskbar ? taskbar / L.canvas_height : 0;
  // The rows the preview draws: the taskbar strip is cut, at least one row stays.
  g.visible_height = source_height;
  if (s.hide_taskbar) {
    const double rows = std::floor(double(source_height) - taskbar * source_height / L.canvas_height + 0.5);
    g.visible_height = uint32_t(std::clamp(rows, 1.0, double(std::max<uint32_t>(source_height, 1))));
  }
  // In the 16:9 layout the card takes the recording's shape, as large as fits
  // in the padded area, so no bars show beside or above it; the narrow
  // layouts keep the padded area's shape. The preview's contentRect agrees.
  if (fw == L.canvas_width && source_width > 0 && g.visible_height > 0 && g.content.width > 0 &&
      g.content.height > 0) {
    const double aspect = double(source_width) / g.visible_height;
    const double h = std::min(g.content.height, g.content.width / aspect);
    const double w = h * aspect;
    g.content = {g.content.x + (g.content.width - w) / 2, g.content.y + (g.content.height - h) / 2, w, h};
  }
  // The recording keeps its proportions, fitted into the card and centred.
  g.recording = g.content;
  if (source_width > 0 && g.visible_height > 0 && g.content.width > 0 && g.content.height > 0) {
    const double fit = std::min(g.content.width / source_width, g.content.height / g.visible_height);
    const double w = source_width * fit, h = g.visible_height * fit;
    g.recording = {g.content.x + (g.content.width - w) / 2, g.content.y + (g.content.height - h) / 2, w, h};
  }
  return g;
}

}  // namespace

CompositorSettings default_compositor_settings() {
  const LookDefaults& d = looks().defaults;
  CompositorSettings s;
  s.aspect_ratio = d.aspect_ratio;
  s.bg_type = d.absent_bg_type;
  s.solid_color = d.solid_color;
  s.padding = d.absent_padding;
  s.border_radius = d.absent_border_radius;
  s.shadow_blur = d.absent_shadow_blur;
  s.cursor_style = d.cursor_style;
  s.cursor_size = d.cursor_size;
  s.taskbar_height = d.taskbar_height;
  s.click_effect_style = d.click_effect_style;
  s.click_effect_color = d.click_effect_color;
  s.click_effect_size = d.click_effect_size;
  s.click_effect_duration_ms = d.click_effect_duration_ms;
  s.webcam_shape = d.webcam_shape;
  s.webcam_size = d.webcam_size;
  s.webcam_x = d.webcam_x;
  s.webcam_y = d.webcam_y;
  s.webcam_border_color = d.webcam_border_color;
  s.webcam_border_width = d.webcam_border_width;
  return s;
}

std::vector<uint8_t> build_still_layer(const Compositor& c) {
  const Looks& L = looks();
  const CompositorSettings& s = c.settings;
  const FrameGeometry& g = c.geometry;
  const double scale = g.view.scale;
  const CardShape card = card_shape(c);
  const int64_t W = c.width, H = c.height;
  const size_t plane_size = size_t(W * H);
  // The card's coverage along row r moved down by `dy` output pixels.
  const double left = card.center_x - card.half_width, top = card.center_y - card.half_height;
  const double width = 2.0 * card.half_width, height = 2.0 * card.half_height;
  const double middle = left + width / 2;
  auto coverage_at = [&](int64_t r, double dy) {
    return [&, y = r + 0.5 - dy](int64_t x) {
      return coverage_of(rounded_rect_distance(x + 0.5, y, left, top, width, height, card.radius));
    };
  };
  // Along a row the coverage rises up to the card's middle column and falls
  // after it (every step of its computation is monotonic), and it lies in
  // [0, 1]: it is 0 before `rise`, 1 in [full, fall) and 0 from `gone`.
  struct Runs {
    int64_t rise, full, fall, gone;
  };
  auto runs = [&](const auto& at) {
    const int64_t split = first_true(0, W, [&](int64_t x) { return x + 0.5 - middle > 0; });
    Runs u;
    u.rise = first_true(0, split, [&](int64_t x) { return at(x) > 0; });
    u.full = first_true(u.rise, split, [&](int64_t x) { return at(x) >= 1; });
    u.fall = first_true(split, W, [&](int64_t x) { return at(x) < 1; });
    u.gone = first_true(u.fall, W, [&](int64_t x) { return at(x) <= 0; });
    return u;
  };
  // Where the card lies whole and is opaque it is laid last over whatever is
  // there (alpha exactly 1): the background is not worked out under it.
  std::vector<std::pair<uint32_t, uint32_t>> replaced;
  if (L.card_colour.a >= 1) {
    replaced.resize(size_t(H));
    for (int64_t r = 0; r < H; ++r) {
      const Runs u = runs(coverage_at(r, 0));
      if (u.full < u.fall) replaced[size_t(r)] = {uint32_t(u.full), uint32_t(u.fall)};
    }
  }
  std::vector<uint8_t> out =
      s.wallpaper_dirs
          ? build_background_with_dirs(c.width, c.height, g.view, s.bg_type, s.solid_color, s.custom_gradient_colors,
                                       *s.wallpaper_dirs, replaced)
          : build_background(c.width, c.height, g.view, s.bg_type, s.solid_color, s.custom_gradient_colors, replaced);
  if (out.empty()) return out;
  // Row r of the card's coverage moved down by `dy`, into `line`: only the
  // columns between a run of 0 and a run of 1 are worked out, the runs are filled.
  auto card_row = [&](float* line, int64_t r, double dy) {
    const auto at = coverage_at(r, dy);
    const auto [rise, full, fall, gone] = runs(at);
    std::fill(line, line + rise, 0.0f);
    for (int64_t x = rise; x < full; ++x) line[x] = at(x);
    std::fill(line + full, line + fall, 1.0f);
    for (int64_t x = fall; x < gone; ++x) line[x] = at(x);
    std::fill(line + gone, line + W, 0.0f);
  };
  // Lays `colour` by the alpha of each row that `alpha_row(line, r)` gives.
  // Every layer but the last leaves the columns that the opaque card
  // replaces alone: the card laid last there covers whatever lies below.
  enum class Layer { kBelowCard, kLast };
  auto lay = [&](const auto& alpha_row, const Rgba& colour, Layer layer) {
    tbb::parallel_for(tbb::blocked_range<int64_t>(0, H), [&](const tbb::blocked_range<int64_t>& rows) {
      std::vector<float> buffer(static_cast<size_t>(W));
      for (int64_t r = rows.begin(); r != rows.end(); ++r) {
        const float* alpha = alpha_row(buffer.data(), r);
        uint8_t* line = out.data() + size_t(r * W) * 4;
        auto blend = [&](int64_t from, int64_t to) {
          uint8_t* px = line + from * 4;
          for (int64_t x = from; x < to; ++x, px += 4) {
            const float a = alpha[x] * colour.a;
            if (a <= 0) continue;
            px[0] = nearest_byte(px[0] * (1 - a) + colour.b * a);
            px[1] = nearest_byte(px[1] * (1 - a) + colour.g * a);
            px[2] = nearest_byte(px[2] * (1 - a) + colour.r * a);
          }
        };
        const auto [skip_from, skip_to] =
            layer == Layer::kBelowCard && !replaced.empty() ? replaced[size_t(r)] : std::pair<uint32_t, uint32_t>{0, 0};
        blend(0, skip_from);
        blend(std::max<int64_t>(skip_to, skip_from), W);
      }
    });
  };
  // The card itself, worked out row by row where it is laid.
  const auto cover = [&](float* line, int64_t r) {
    card_row(line, r, 0);
    return line;
  };
  // Each shadow is drawn with its own fill of the card, as the preview fills the card once per shadow.
  // A shadow's plane is blurred whole; it is filled by the threads before
  // anything reads it, so it is not zeroed first (on one thread, a page at a time).
  std::unique_ptr<float[]> plane;
  for (const Looks::CardShadow& shadow : L.card_shadows) {
    const double blur = std::max(shadow.blur_min, s.shadow_blur * shadow.blur_per_shadow_blur + shadow.blur_add);
    if (!plane) plane = std::make_unique_for_overwrite<float[]>(plane_size);
    tbb::parallel_for(tbb::blocked_range<int64_t>(0, H), [&](const tbb::blocked_range<int64_t>& rows) {
      for (int64_t r = rows.begin(); r != rows.end(); ++r) card_row(plane.get() + size_t(r * W), r, shadow.offset_y * scale);
    });
    blur_plane(std::span(plane.get(), plane_size), W, H, blur * scale / 2);
    lay([&](float*, int64_t r) -> const float* { return plane.get() + size_t(r * W); }, shadow.colour,
        Layer::kBelowCard);
    lay(cover, L.card_colour, &shadow == &L.card_shadows.back() ? Layer::kLast : Layer::kBelowCard);
  }
  if (L.card_shadows.empty()) lay(cover, L.card_colour, Layer::kLast);
  return out;
}

Compositor make_compositor(uint32_t source_width, uint32_t source_height, uint32_t width, uint32_t height,
                           CompositorSettings settings) {
  Compositor c;
  c.source_width = source_width;
  c.source_height = source_height;
  c.width = width;
  c.height = height;
  c.geometry = geometry_for(settings, source_width, source_height, height);
  c.settings = std::move(settings);
  c.still = build_still_layer(c);
  c.card_rows = card_row_table(c);
  if (c.settings.show_keystrokes) {
    const KeystrokeLook& k = looks().keystrokes;
    c.glyphs = GlyphCache::open("monospace", k.font_weight);
  }
  return c;
}

FrameSizeFor frame_size_for(std::string_view aspect_ratio, uint32_t width_16_9, uint32_t height_16_9) {
  if (aspect_ratio == "9:16") return {height_16_9, width_16_9};
  if (aspect_ratio == "1:1") return {height_16_9, height_16_9};
  return {width_16_9, height_16_9};
}

MotionScene motion_scene(const Compositor& c, double scene_duration_ms) {
  const CompositorSettings& s = c.settings;
  const Looks& L = looks();
  MotionScene scene;
  scene.events = s.events;
  scene.keyframes = s.keyframes;
  scene.untracked = s.untracked;
  scene.geometry.content = c.geometry.content;
  scene.geometry.recording = c.geometry.recording;
  scene.geometry.taskbar_factor = c.geometry.taskbar_factor;
  scene.geometry.click_duration_ms =
      s.click_effect_duration_ms != 0 ? s.click_effect_duration_ms : L.defaults.click_effect_duration_ms;
  scene.scene_duration_ms = scene_duration_ms;
  const CanvasRect& content = c.geometry.content;
  const double side = s.webcam_size;
  scene.webcam_box = {content.x + (content.width - side) * s.webcam_x, content.y + (content.height - side) * s.webcam_y,
                      side, side};
  scene.webcam_float = s.webcam_float3d;
  return scene;
}

}  // namespace tavlet::compositor
