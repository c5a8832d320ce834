#include "export/compositor_settings.h"

#include "compositor/colour.h"

namespace tavlet::exporter {

using namespace compositor;

CompositorSettings compositor_settings_from(const OfflineExportConfig& config) {
  CompositorSettings s;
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

}  // namespace tavlet::exporter
