/*
 * Turns an export's configuration into CompositorSettings and builds the Compositor from them:
 * clicks are pulled out of the mouse samples and sorted by time, the background is built at the
 * output size, and then tables derived from the finished compositor are filled. has_click_between
 * relies on that sorted click list to answer with a binary search.
 */
#include "encoder/compositor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "encoder/background.h"
#include "encoder/frame_layout.h"
#include "encoder/wallpaper.h"

namespace tavlet::encoder {

// Any other name, including an empty one, falls back to Ring; "neon_pulse" is an alias of "neon".
ClickEffectStyle click_effect_style_from_name(std::string_view name) {
  if (name == "ripple") return ClickEffectStyle::Ripple;
  if (name == "soft_circle") return ClickEffectStyle::SoftCircle;
  if (name == "neon" || name == "neon_pulse") return ClickEffectStyle::Neon;
  return ClickEffectStyle::Ring;
}

CompositorSettings compositor_settings_from(const OfflineExportConfig& config) {
  CompositorSettings s;
  // Absent fields keep CompositorSettings' own defaults, except hide_taskbar, which is forced to
  // false, and the click effect's enabled flag, which becomes true.
  if (config.mouse_samples) s.mouse_samples = *config.mouse_samples;
  if (config.zoom_keyframes) s.zoom_keyframes = *config.zoom_keyframes;
  if (config.bg_type) s.bg_type = *config.bg_type;
  if (config.solid_color) s.solid_color = *config.solid_color;
  s.custom_gradient_colors = config.custom_gradient_colors;
  s.padding = config.padding.value_or(s.padding);
  s.border_radius = config.border_radius.value_or(s.border_radius);
  s.shadow_blur = config.shadow_blur.value_or(s.shadow_blur);
  if (config.cursor_style) s.cursor_style = *config.cursor_style;
  s.cursor_size = config.cursor_size.value_or(s.cursor_size);
  s.hide_taskbar = config.hide_taskbar.value_or(false);
  s.taskbar_height = config.taskbar_height.value_or(s.taskbar_height);

  ClickEffectSettings& fx = s.click_effect;
  if (config.click_effect_color) fx.color = parse_hex_rgba(*config.click_effect_color, 230);
  if (config.click_effect_size) fx.size = static_cast<float>(*config.click_effect_size);
  if (config.click_effect_duration_ms)
    fx.duration_ms = static_cast<float>(*config.click_effect_duration_ms);
  if (config.click_effect_style) fx.style = click_effect_style_from_name(*config.click_effect_style);
  fx.enabled = config.click_effect_enabled.value_or(true);
  return s;
}

Compositor make_compositor(uint32_t source_width, uint32_t source_height, uint32_t width,
                           uint32_t height, CompositorSettings settings) {
  Compositor c;
  c.source_width = source_width;
  c.source_height = source_height;
  c.width = width;
  c.height = height;
  for (const MouseSample& sample : settings.mouse_samples) {
    // Only samples marked as clicks are kept; moves and other samples never reach the click list.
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
  // settings is moved only after its fields have fed the background; shade_background and
  // card_row_table take the whole compositor, so they run last, once its sizes, background and
  // settings are set.
  c.settings = std::move(settings);
  c.shaded_background = shade_background(c);
  c.card_rows = card_row_table(c);
  return c;
}

bool has_click_between(std::span<const ClickPoint> clicks, double from_ms, double to_ms) {
  // The clicks must be sorted by time, as make_compositor leaves them. partition_point finds the
  // first click at or after from_ms: with clicks at 100 and 250, the window 200..300 lands on 250
  // and gives true, while from 260 it reaches the end and gives false.
  const auto it = std::ranges::partition_point(
      clicks, [from_ms](const ClickPoint& c) { return c.timestamp_ms < from_ms; });
  // A NaN time, sorted last, or a NaN from_ms fails the from_ms <= comparison, so either gives
  // false.
  return it != clicks.end() && from_ms <= it->timestamp_ms && it->timestamp_ms <= to_ms;
}

}  // namespace tavlet::encoder
