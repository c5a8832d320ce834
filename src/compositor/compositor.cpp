#include "compositor/compositor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "compositor/background.h"
#include "compositor/frame_layout.h"
#include "compositor/wallpaper.h"

namespace tavlet::compositor {

ClickEffectStyle click_effect_style_from_name(std::string_view name) {
  if (name == "ripple") return ClickEffectStyle::Ripple;
  if (name == "soft_circle") return ClickEffectStyle::SoftCircle;
  if (name == "neon" || name == "neon_pulse") return ClickEffectStyle::Neon;
  return ClickEffectStyle::Ring;
}

Compositor make_compositor(uint32_t source_width, uint32_t source_height, uint32_t width,
                           uint32_t height, CompositorSettings settings) {
  Compositor c;
  c.source_width = source_width;
  c.source_height = source_height;
  c.width = width;
  c.height = height;
  for (const MouseSample& sample : settings.mouse_samples) {
    if (sample.is_click) c.clicks.push_back({sample.timestamp_ms, sample.x, sample.y});
  }
  // Equal times keep sample order; a NaN time (never from JSON) sorts last so
  // the order stays strict-weak.
  std::ranges::stable_sort(c.clicks, [](const ClickPoint& a, const ClickPoint& b) {
    return a.timestamp_ms < b.timestamp_ms || (std::isnan(b.timestamp_ms) && !std::isnan(a.timestamp_ms));
  });
  if (settings.wallpaper_dirs) {
    c.background = build_background_with_dirs(width, height, settings.bg_type, settings.solid_color,
                                              settings.custom_gradient_colors, *settings.wallpaper_dirs);
  } else {
    c.background = build_background(width, height, settings.bg_type, settings.solid_color,
                                     settings.custom_gradient_colors);
  }
  c.settings = std::move(settings);
  c.shaded_background = shade_background(c);
  c.card_rows = card_row_table(c);
  return c;
}

bool has_click_between(std::span<const ClickPoint> clicks, double from_ms, double to_ms) {
  const auto it = std::ranges::partition_point(
      clicks, [from_ms](const ClickPoint& c) { return c.timestamp_ms < from_ms; });
  return it != clicks.end() && from_ms <= it->timestamp_ms && it->timestamp_ms <= to_ms;
}

}  // namespace tavlet::compositor
