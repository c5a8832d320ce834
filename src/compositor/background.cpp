#include "compositor/background.h"

#include <algorithm>
#include <cmath>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "compositor/background_presets.h"
#include "compositor/colour.h"
#include "compositor/frame_math.h"
#include "compositor/wallpaper.h"

namespace tavlet::compositor {
namespace {

// What fills the canvas, chosen once per image.
struct Fill {
  bool solid = false;
  PackedColour colour = 0;  // solid only
  GradientPreset gradient{};
  bool mesh_glow = false;
};

uint8_t rounded_channel(float v) {
  v = std::round(v);  // halves away from zero
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

void colour_at(const GradientPreset& g, float t, uint8_t* px) {
  const auto stops = g.stop_list();
  const size_t last = stops.size() - 1;
  size_t k = last - 1;
  for (size_t i = 0; i + 1 < last; ++i) {
    if (t < stops[i + 1].position) {
      k = i;
      break;
    }
  }
  const GradientStop& a = stops[k];
  const GradientStop& b = stops[k + 1];
  const float s = std::clamp((t - a.position) / a.segment_width, 0.0f, 1.0f);
  auto mix = [s](uint8_t from, uint8_t to) {
    return rounded_channel(float(from) + (float(to) - float(from)) * s);
  };
  px[0] = mix(a.blue, b.blue);
  px[1] = mix(a.green, b.green);
  px[2] = mix(a.red, b.red);
  px[3] = 255;
}

// The "mesh" preset's glow toward #38bdf8 around three quarters of the canvas.
void apply_mesh_glow(float col, float row, float w, float h, uint8_t* px) {
  const float dx = col - 0.75f * w, dy = row - 0.75f * h;
  const float d = std::sqrt(dx * dx + dy * dy) / std::max(0.65f * w, 1.0f);
  const float a = std::min(0.5f, std::max(0.0f, 1.0f - d));
  const float glow[3] = {248, 189, 56};  // blue, green, red
  for (int c = 0; c < 3; ++c) px[c] = clamp_trunc_u8(float(px[c]) * (1 - a) + glow[c] * a);
}

void fill_row(const Fill& fill, uint32_t width, uint32_t height, uint32_t row, uint8_t* out) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float r = static_cast<float>(row);
  if (fill.solid) {
    for (uint32_t col = 0; col < width; ++col, out += 4) {
      out[0] = colour_blue(fill.colour);
      out[1] = colour_green(fill.colour);
      out[2] = colour_red(fill.colour);
      out[3] = 255;
    }
    return;
  }
  const GradientPreset& g = fill.gradient;
  const float cx = g.center_x * w, cy = g.center_y * h;
  const float divisor = std::max(g.radius * w, 1.0f);
  for (uint32_t col = 0; col < width; ++col, out += 4) {
    const float c = static_cast<float>(col);
    float t = 0;
    if (g.kind == GradientKind::Radial) {
      const float dx = c - cx, dy = r - cy;
      t = std::sqrt(dx * dx + dy * dy) / divisor;
    } else {
      t = (c / w + r / h) * 0.5f;
    }
    colour_at(g, t, out);
    if (fill.mesh_glow) apply_mesh_glow(c, r, w, h, out);
  }
}

GradientPreset two_colour_diagonal(PackedColour from, PackedColour to) {
  GradientPreset g{.name = "custom", .kind = GradientKind::Diagonal};
  g.stops[0] = {0.0f, 1.0f, colour_red(from), colour_green(from), colour_blue(from)};
  g.stops[1] = {1.0f, 0.0f, colour_red(to), colour_green(to), colour_blue(to)};
  g.stop_count = 2;
  return g;
}

Fill choose_fill(std::string_view bg_type, std::string_view solid_color,
                 const std::optional<std::vector<std::string>>& custom_colors) {
  Fill fill;
  if (bg_type == "solid") {
    fill.solid = true;
    fill.colour = parse_hex_rgb(solid_color);
    return fill;
  }
  if (bg_type == "custom") {
    if (custom_colors && custom_colors->size() >= 2) {
      fill.gradient = two_colour_diagonal(parse_hex_rgb((*custom_colors)[0]),
                                        parse_hex_rgb((*custom_colors)[1]));
    } else {
      fill.gradient = two_colour_diagonal(pack_colour(0x38, 0xbd, 0xf8), pack_colour(0x63, 0x66, 0xf1));
    }
    return fill;
  }
  for (const WallpaperPreset& w : wallpaper_presets()) {
    if (w.name == bg_type) {
      fill.gradient = w.fallback;
      return fill;
    }
  }
  for (const GradientPreset& g : gradient_presets()) {
    if (g.name == bg_type) {
      fill.gradient = g;
      fill.mesh_glow = g.name == "mesh";
      return fill;
    }
  }
  fill.gradient = default_gradient();
  return fill;
}

}  // namespace

std::vector<uint8_t> build_background_with_dirs(
    uint32_t width, uint32_t height, std::string_view bg_type, std::string_view solid_color,
    const std::optional<std::vector<std::string>>& custom_gradient_colors,
    std::span<const std::string> wallpaper_dirs) {
  for (const WallpaperPreset& w : wallpaper_presets()) {
    if (w.name != bg_type) continue;
    if (auto image = load_wallpaper_from(wallpaper_dirs, width, height, w.file_name)) return std::move(*image);
    break;
  }
  std::vector<uint8_t> out(size_t{width} * height * 4, 0);
  if (out.empty()) return out;
  const Fill fill = choose_fill(bg_type, solid_color, custom_gradient_colors);
  const size_t stride = size_t{width} * 4;
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, height), [&](const tbb::blocked_range<uint32_t>& rows) {
    for (uint32_t row = rows.begin(); row != rows.end(); ++row)
      fill_row(fill, width, height, row, out.data() + row * stride);
  });
  return out;
}

std::vector<uint8_t> build_background(uint32_t width, uint32_t height, std::string_view bg_type,
                                      std::string_view solid_color,
                                      const std::optional<std::vector<std::string>>& custom_gradient_colors) {
  const auto dirs = default_wallpaper_dirs();
  return build_background_with_dirs(width, height, bg_type, solid_color, custom_gradient_colors, dirs);
}

std::vector<std::string_view> background_preset_names() {
  std::vector<std::string_view> names;
  for (const auto& w : wallpaper_presets()) names.push_back(w.name);
  names.push_back("solid");
  names.push_back("custom");
  for (const auto& g : gradient_presets()) names.push_back(g.name);
  names.push_back(default_gradient().name);
  return names;
}

}  // namespace tavlet::compositor
