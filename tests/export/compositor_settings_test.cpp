#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compositor/colour.h"
#include "export/compositor_settings.h"

namespace tavlet::exporter {
namespace {

using compositor::ClickEffectStyle;
using compositor::CompositorSettings;
using compositor::pack_colour;

MouseSample sample(double t, float x, bool click) { return {t, x, 0.5f, click, {}}; }

TEST(CompositorSettingsFromConfig, DefaultsForAbsentFields) {
  const CompositorSettings s = compositor_settings_from(OfflineExportConfig{});
  EXPECT_TRUE(s.mouse_samples.empty());
  EXPECT_TRUE(s.zoom_keyframes.empty());
  EXPECT_EQ(s.bg_type, "gradient");
  EXPECT_EQ(s.solid_color, "#0f172a");
  EXPECT_FALSE(s.custom_gradient_colors);
  EXPECT_EQ(s.padding, 48u);
  EXPECT_EQ(s.border_radius, 24u);
  EXPECT_EQ(s.shadow_blur, 40u);
  EXPECT_EQ(s.cursor_style, "mac");
  EXPECT_EQ(s.cursor_size, 100u);
  EXPECT_FALSE(s.hide_taskbar);
  EXPECT_EQ(s.taskbar_height, 48u);
  EXPECT_EQ(s.click_effect.color, 0xEB0B9EF5u);
  EXPECT_EQ(s.click_effect.size, 54);
  EXPECT_EQ(s.click_effect.duration_ms, 480);
  EXPECT_EQ(s.click_effect.thickness, 3.5f);
  EXPECT_EQ(s.click_effect.style, ClickEffectStyle::Ripple);
  EXPECT_TRUE(s.click_effect.enabled);
}

TEST(CompositorSettingsFromConfig, GivenFieldsAreTakenOver) {
  OfflineExportConfig config;
  config.mouse_samples = std::vector<MouseSample>{sample(1, 0.5f, true)};
  config.bg_type = "lilac";
  config.padding = 0;
  config.hide_taskbar = true;
  config.taskbar_height = 40;
  config.cursor_style = "none";
  config.click_effect_color = "#102030";
  config.click_effect_size = 0;
  config.click_effect_duration_ms = 250;
  config.click_effect_enabled = false;
  const CompositorSettings s = compositor_settings_from(config);
  EXPECT_EQ(s.mouse_samples.size(), 1u);
  EXPECT_EQ(s.bg_type, "lilac");
  EXPECT_EQ(s.padding, 0u);
  EXPECT_TRUE(s.hide_taskbar);
  EXPECT_EQ(s.taskbar_height, 40u);
  EXPECT_EQ(s.cursor_style, "none");
  EXPECT_EQ(s.click_effect.color, pack_colour(0x10, 0x20, 0x30, 230));
  EXPECT_EQ(s.click_effect.size, 0);
  EXPECT_EQ(s.click_effect.duration_ms, 250);
  EXPECT_FALSE(s.click_effect.enabled);
}

TEST(CompositorSettingsFromConfig, ClickStyleNames) {
  const struct {
    std::optional<std::string> name;
    ClickEffectStyle style;
  } cases[] = {{std::nullopt, ClickEffectStyle::Ripple}, {"ripple", ClickEffectStyle::Ripple},
               {"soft_circle", ClickEffectStyle::SoftCircle}, {"neon", ClickEffectStyle::Neon},
               {"neon_pulse", ClickEffectStyle::Neon}, {"ring", ClickEffectStyle::Ring},
               {"Ripple", ClickEffectStyle::Ring}, {"", ClickEffectStyle::Ring}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.value_or("(absent)"));
    OfflineExportConfig config;
    config.click_effect_style = c.name;
    EXPECT_EQ(compositor_settings_from(config).click_effect.style, c.style);
  }
}

}  // namespace
}  // namespace tavlet::exporter
