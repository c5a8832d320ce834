// The export request becomes the compositor's look: the preview's defaults
// for absent keys, the preview's keyframes and tracked input, and for a
// request without the tracked input its cursor path.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "export/compositor_settings.h"

namespace tavlet::exporter {
namespace {

using compositor::CompositorSettings;
using compositor::MotionEvent;

TEST(CompositorSettingsFromConfig, AbsentKeysAreWhatThePreviewDrawsWithout) {
  const CompositorSettings s = compositor_settings_from(OfflineExportConfig{});
  EXPECT_TRUE(s.events.empty());
  EXPECT_TRUE(s.keyframes.empty());
  EXPECT_EQ(s.aspect_ratio, "16:9");
  // The editor's card when the request names none: the fallback background, padding 48, radius 24, shadow 40.
  EXPECT_EQ(s.bg_type, "gradient");
  EXPECT_EQ(s.padding, 48);
  EXPECT_EQ(s.border_radius, 24);
  EXPECT_EQ(s.shadow_blur, 40);
  EXPECT_EQ(s.cursor_style, "mac");
  EXPECT_EQ(s.click_effect_style, "ripple");
  EXPECT_EQ(s.click_effect_duration_ms, 480);
  EXPECT_EQ(s.webcam_shape, "squircle");
  EXPECT_EQ(s.webcam_x, 0.88);
  EXPECT_TRUE(s.show_keystrokes);
  EXPECT_TRUE(s.show_webcam);
}

TEST(CompositorSettingsFromConfig, GivenKeysAreTakenOver) {
  OfflineExportConfig config;
  config.aspect_ratio = "9:16";
  config.bg_type = "lilac";
  config.padding = 0;
  config.hide_taskbar = true;
  config.taskbar_height = 40;
  config.cursor_style = "none";
  config.click_effect_size = 0;
  config.click_effect_enabled = false;
  config.show_keystrokes = false;
  config.zoom_keyframes = std::vector<ZoomKeyframe>{{1000, 4000, 0.7f, 0.3f, 2, false}, {5000, 5000, 0.5f, 0.5f, 1.5f, true}};
  const CompositorSettings s = compositor_settings_from(config);
  EXPECT_EQ(s.aspect_ratio, "9:16");
  EXPECT_EQ(s.bg_type, "lilac");
  EXPECT_EQ(s.padding, 0);
  EXPECT_TRUE(s.hide_taskbar);
  EXPECT_EQ(s.taskbar_height, 40);
  EXPECT_EQ(s.cursor_style, "none");
  EXPECT_EQ(s.click_effect_size, 0);  // the preview reads 0 as its default size when drawing
  EXPECT_FALSE(s.click_effect_enabled);
  EXPECT_FALSE(s.show_keystrokes);
  ASSERT_EQ(s.keyframes.size(), 2u);
  EXPECT_EQ(s.keyframes[0].duration_ms, 3000);
  EXPECT_TRUE(s.keyframes[0].has_focal);
  EXPECT_NEAR(s.keyframes[0].focal_x, 0.7, 1e-6);
  EXPECT_EQ(s.keyframes[1].duration_ms, 0);  // a length of 0: the default length
  EXPECT_FALSE(s.keyframes[1].has_focal);
}

TEST(CompositorSettingsFromConfig, TrackedInputComesFromTheEventsOrElseTheCursorPath) {
  OfflineExportConfig config;
  // Every sample marked as a click is one click: a press and a release so marked give two.
  config.mouse_samples = std::vector<MouseSample>{
      {100, 0.5f, 0.5f, false, {}}, {200, 0.6f, 0.4f, true, "left"}, {260, 0.6f, 0.4f, true, "left"}};
  auto events = motion_events_from(config);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[0].positioned);
  EXPECT_EQ(events[0].click, MotionEvent::Click::None);
  EXPECT_EQ(events[1].click, MotionEvent::Click::Press);
  EXPECT_EQ(events[2].click, MotionEvent::Click::Press);

  config.motion_events = std::vector<MotionEventRecord>{
      {50, 0.1, 0.2, std::nullopt, std::nullopt, std::nullopt},
      {60, 0.1, 0.2, "release", std::nullopt, std::nullopt},
      {70, std::nullopt, std::nullopt, std::nullopt, true, "Ctrl + S"},
      {80, 0.3, std::nullopt, "press", std::nullopt, std::nullopt},
  };
  events = motion_events_from(config);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(events[0].positioned);
  EXPECT_EQ(events[1].click, MotionEvent::Click::Release);
  EXPECT_TRUE(events[2].key);
  EXPECT_EQ(events[2].shortcut, "Ctrl + S");
  EXPECT_FALSE(events[2].positioned);
  EXPECT_FALSE(events[3].positioned);  // one ratio alone is no position
  EXPECT_EQ(events[3].click, MotionEvent::Click::Press);
}

TEST(CompositorSettingsFromConfig, ImportedClipsAreStretchesWithoutTrackedInput) {
  OfflineExportConfig config;
  EXPECT_TRUE(compositor_settings_from(config).untracked.empty());
  // An empty or reversed stretch hides nothing.
  config.untracked_ranges = std::vector<CutRegion>{{1000, 2500}, {3000, 3000}, {5000, 4000}};
  const auto s = compositor_settings_from(config);
  ASSERT_EQ(s.untracked.size(), 1u);
  EXPECT_EQ(s.untracked[0].start_ms, 1000);
  EXPECT_EQ(s.untracked[0].end_ms, 2500);
}

}  // namespace
}  // namespace tavlet::exporter
