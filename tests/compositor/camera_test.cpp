/*
 * Tests the compositor's camera path: camera_at gives the view centre and zoom at a time from zoom
 * keyframes and mouse samples, and cursor_at and smoothed_cursor_at give the raw and smoothed
 * cursor in source pixels. Each test builds a Compositor from a Scenario through make_compositor
 * with a 16:9 output and a solid background, then samples these functions at chosen millisecond
 * times. Expected zooms are written with camera_ease, so the easing curve is checked once and the
 * timing everywhere else.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compositor/camera.h"

namespace tavlet::compositor {
namespace {

// The default is a 1920x1080 source with a 48-pixel taskbar that stays in view unless hide_taskbar
// is set.
struct Scenario {
  uint32_t source_width = 1920, source_height = 1080;
  std::vector<ZoomKeyframe> keyframes;
  std::vector<MouseSample> samples;
  bool hide_taskbar = false;
  uint32_t taskbar_height = 48;
};

Compositor build(const Scenario& s) {
  CompositorSettings settings;
  settings.zoom_keyframes = s.keyframes;
  settings.mouse_samples = s.samples;
  settings.hide_taskbar = s.hide_taskbar;
  settings.taskbar_height = s.taskbar_height;
  settings.bg_type = "solid";
  return make_compositor(s.source_width, s.source_height, 16, 9, std::move(settings));
}

// Spans start to end in ms and aims at tx, ty with the given scale; TargetFormsAndClamp shows the
// target read as a ratio or in pixels.
ZoomKeyframe keyframe(double start, double end, float tx, float ty, float scale) {
  return {start, end, tx, ty, scale};
}

// Positions are ratios of the full source frame; the last member is left value-initialised.
MouseSample sample(double t, float x, float y, bool click = false) { return {t, x, y, click, {}}; }

// Expected zoom p of the way through a transition from one zoom to another.
float zoom_between(float from, float to, float p) { return from + (to - from) * camera_ease(p); }

struct ZoomCase {
  double t;
  float zoom;
};

void expect_zooms(const Compositor& c, std::initializer_list<ZoomCase> cases) {
  for (const ZoomCase& z : cases) {
    SCOPED_TRACE(testing::Message() << "t=" << z.t);
    EXPECT_FLOAT_EQ(camera_at(c, z.t).zoom, z.zoom);
  }
}

TEST(CameraEase, EndsAndShape) {
  EXPECT_EQ(camera_ease(-1), 0);
  EXPECT_EQ(camera_ease(0), 0);
  EXPECT_EQ(camera_ease(1), 1);
  EXPECT_EQ(camera_ease(2), 1);
  // Inputs outside 0 to 1 clamp to the ends; the midpoint is checked against its closed form, and
  // the loop requires a strict rise in steps of 0.01.
  EXPECT_NEAR(camera_ease(0.5f), (1 - 4.6f * std::exp(-3.6f)) / 0.993878f, 1e-6);
  EXPECT_NEAR(camera_ease(0.999f), 1, 1e-3);
  for (float p = 0.01f; p < 1; p += 0.01f) EXPECT_LT(camera_ease(p - 0.01f), camera_ease(p));
}

TEST(Camera, NoKeyframesGiveTheDefaultView) {
  for (bool with_samples : {false, true}) {
    Scenario s;
    if (with_samples) s.samples = {sample(0, 0.1f, 0.1f), sample(500, 0.9f, 0.2f, true)};
    const Compositor c = build(s);
    // Neither samples, clicks nor far-off times change the view when there are no keyframes.
    for (double t : {-100.0, 0.0, 250.0, 1e9}) {
      const CameraState cam = camera_at(c, t);
      EXPECT_FLOAT_EQ(cam.center_x, 960);
      EXPECT_FLOAT_EQ(cam.center_y, 540);
      EXPECT_FLOAT_EQ(cam.zoom, 1);
    }
  }
}

TEST(Camera, RampHoldAndZoomOut) {
  Scenario s;
  s.keyframes = {keyframe(1000, 2000, 0.5f, 0.5f, 2)};
  const Compositor c = build(s);
  // Ramp 350 ms: in over 1000..1350, hold to 3100, out over 3100..3450.
  expect_zooms(c, {{999, 1}, {1000, 1}, {1175, zoom_between(1, 2, 0.5f)}, {1350, 2}, {2000, 2},
                   {3100, 2}, {3275, 1 + camera_ease(0.5f)}, {3449, 1},
                   {3450, 1}, {3451, 1}, {9000, 1}});
  // The 0.5, 0.5 target is the source centre, and with no samples the hold stays there.
  const CameraState hold = camera_at(c, 2000);
  EXPECT_FLOAT_EQ(hold.center_x, 960);
  EXPECT_FLOAT_EQ(hold.center_y, 540);
}

TEST(Camera, ClickAfterTheEndCutsTheHoldShort) {
  Scenario late;
  late.keyframes = {keyframe(1000, 2000, 0.5f, 0.5f, 2)};
  // A click at 2500, inside the hold after the end, drops the zoom to 1 at once.
  late.samples = {sample(0, 0.5f, 0.5f), sample(2500, 0.5f, 0.5f, true)};
  expect_zooms(build(late), {{2499, 2}, {2500, 1}, {2600, 1}});

  Scenario early = late;
  early.samples[1].timestamp_ms = 2100;
  // After a click at 2100, 100 ms past the end, the zoom is back at 1 by 2350, 250 ms later,
  // rather than after a full 350 ms ramp.
  expect_zooms(build(early), {{2099, 2}, {2100, 1 + camera_ease(1 - 100.0f / 350)}, {2350, 1}});
}

TEST(Camera, RampLimits) {
  Scenario s;
  // The ramp length follows the span: 10 ms for a 20 ms span (halfway at 1005), and 1600 ms for a
  // 10 s span, with the zoom-out centred 800 ms after the hold ends at 12100.
  s.keyframes = {keyframe(1000, 1020, 0.5f, 0.5f, 3)};
  expect_zooms(build(s), {{1005, zoom_between(1, 3, 0.5f)}, {1010, 3}});
  s.keyframes = {keyframe(1000, 11000, 0.5f, 0.5f, 3)};
  expect_zooms(build(s), {{1800, zoom_between(1, 3, 0.5f)}, {2600, 3}, {12100 + 800, 1 + 2 * camera_ease(0.5f)}});
}

TEST(Camera, EmptySpanHoldsTheTargetWithoutTransitions) {
  Scenario s;
  s.keyframes = {keyframe(1000, 1000, 0.25f, 0.5f, 2)};
  s.samples = {sample(0, 0.9f, 0.9f)};
  const Compositor c = build(s);
  // No ramps: the zoom jumps to 2 at 1000 and is back to 1 between 2110 and 2111.
  expect_zooms(c, {{999, 1}, {1000, 2}, {2110, 2}, {2111, 1}});
  // No cursor following: the clamped target, here within the view limits.
  EXPECT_FLOAT_EQ(camera_at(c, 1500).center_x, 480);
  EXPECT_FLOAT_EQ(camera_at(c, 1500).center_y, 540);
}

struct TargetCase {
  float tx, ty;
  float x, y;
};

TEST(Camera, TargetFormsAndClamp) {
  // At zoom 10 the view limit (96 / 54 pixels) leaves the target clamp visible.
  const TargetCase cases[] = {
      {0.5f, 0.5f, 960, 540},     {0, 0, 960, 540},          {960, 540, 960, 540},
      {1.0f, 0.2f, 1651.2f, 216}, {0, 0.3f, 268.8f, 151.2f}, {0.95f, 0.95f, 1651.2f, 928.8f},
      {-5, 2000, 268.8f, 928.8f},
  };
  // At zoom 10 the view is 192 by 108, so it never limits the target; each axis is held between
  // 0.14 and 0.86 of the frame, so a ratio of 1.0 becomes 0.86 * 1920 = 1651.2. (0, 0) means the
  // centre, and (960, 540) is read as pixels.
  for (const TargetCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.tx << "," << t.ty);
    Scenario s;
    s.keyframes = {keyframe(1000, 2000, t.tx, t.ty, 10)};
    const CameraState cam = camera_at(build(s), 1500);
    EXPECT_FLOAT_EQ(cam.zoom, 10);
    EXPECT_NEAR(cam.center_x, t.x, 1e-3);
    EXPECT_NEAR(cam.center_y, t.y, 1e-3);
  }
}

TEST(Camera, ChainsKeyframesThatFollowWithinTheHold) {
  Scenario s;
  s.keyframes = {keyframe(1000, 2000, 0.5f, 0.5f, 2), keyframe(2500, 3500, 0.5f, 0.5f, 3)};
  // The second keyframe starts 500 ms after the first ends, still inside its hold, so the zoom
  // goes from 2 straight to 3. Starting 1200 ms after, the zoom goes from 1 instead.
  expect_zooms(build(s), {{2350, 2}, {2500, 2}, {2675, zoom_between(2, 3, 0.5f)}});
  s.keyframes[1] = keyframe(3200, 4200, 0.5f, 0.5f, 3);
  expect_zooms(build(s), {{3200, 1}, {3375, zoom_between(1, 3, 0.5f)}});
  // A click between the two ends the first hold: no chaining.
  s.keyframes[1] = keyframe(2500, 3500, 0.5f, 0.5f, 3);
  s.samples = {sample(2200, 0.5f, 0.5f, true)};
  // The click at 2200 ends the first hold, so the second keyframe starts from zoom 1.
  expect_zooms(build(s), {{2500, 1}});
}

TEST(Camera, SuccessorStartingEarlierNeverLetsAKeyframeBecomeActive) {
  Scenario s;
  s.keyframes = {keyframe(5000, 6000, 0.5f, 0.5f, 4), keyframe(1000, 2000, 0.5f, 0.5f, 2)};
  // When the second keyframe starts earlier, it still plays at 1500, while the first never zooms
  // at 5500.
  expect_zooms(build(s), {{5500, 1}, {1500, 2}});
}

TEST(Camera, ZoomBelowOneKeepsTheCentre) {
  Scenario s;
  s.keyframes = {keyframe(1000, 2000, 0.1f, 0.1f, 0.5f)};
  // Below zoom 1, the centre stays at the frame centre whatever the target.
  const CameraState cam = camera_at(build(s), 1500);
  EXPECT_FLOAT_EQ(cam.zoom, 0.5f);
  EXPECT_FLOAT_EQ(cam.center_x, 960);
  EXPECT_FLOAT_EQ(cam.center_y, 540);
}

TEST(Camera, TaskbarCropLimitsTheVisibleHeight) {
  Scenario s;
  s.source_height = 1440;
  s.hide_taskbar = true;
  s.keyframes = {keyframe(1000, 2000, 0.5f, 0.99f, 2)};
  const Compositor c = build(s);
  // 1376 is 1440 - 64, the 48-pixel taskbar scaled by 1440/1080.
  EXPECT_FLOAT_EQ(source_area(c).height, 1376);
  // At zoom 2 half the view height is 1376 / 4 = 344, so the 0.99 target clamps to 1376 - 344 =
  // 1032.
  EXPECT_FLOAT_EQ(camera_at(c, 1500).center_y, 1376 - 1376 / 4.0f);
  // Sample ratios refer to the full frame: 0.5 is row 720 of 1440.
  EXPECT_FLOAT_EQ(ratio_to_position(source_area(c), 0.5f, 0.5f).y, 720);
}

TEST(Camera, HoldFollowsTheSmoothedCursor) {
  Scenario s;
  s.keyframes = {keyframe(1000, 4000, 0.9f, 0.9f, 2)};
  s.samples = {sample(0, 0.4f, 0.45f), sample(5000, 0.4f, 0.45f)};
  const CameraState cam = camera_at(build(s), 2500);
  // 768 = 0.4 * 1920 and 486 = 0.45 * 1080: the hold centres on the resting cursor, not on the 0.9
  // target.
  EXPECT_FLOAT_EQ(cam.center_x, 768);
  EXPECT_FLOAT_EQ(cam.center_y, 486);
}

TEST(Camera, HoldIsPulledTowardACursorNearTheViewEdge) {
  // The cursor jumps right; the smoothed path lags, the real cursor is far out.
  Scenario s;
  s.keyframes = {keyframe(0, 10000, 0.5f, 0.5f, 4)};
  s.samples = {sample(0, 0.3f, 0.5f), sample(4900, 0.3f, 0.5f), sample(5000, 0.7f, 0.5f),
               sample(9000, 0.7f, 0.5f)};
  const Compositor c = build(s);
  const SourcePoint smooth = smoothed_cursor_at(c, 5000);
  const SourcePoint real = cursor_at(c, 5000);
  const CameraState cam = camera_at(c, 5000);
  // At zoom 4 half the view width is 1920 / 4 / 2 = 240.
  ASSERT_GT(std::fabs(real.x - smooth.x) / 240, 1.0f);  // beyond the half view of 240
  // The centre moves to the real cursor, capped at 1680 = 1920 - 240, where the view meets the
  // right edge.
  EXPECT_FLOAT_EQ(cam.center_x, real.x > 1680 ? 1680 : real.x);
}

struct CursorCase {
  double t;
  float x, y;
};

TEST(CursorPath, InterpolatesOnlyOverTheLastStretch) {
  Scenario s;
  s.source_width = 1000;
  s.source_height = 1000;
  s.samples = {sample(0, 0.1f, 0.1f), sample(1000, 0.9f, 0.9f)};
  const Compositor c = build(s);
  // A position holds until the last 100 ms before the next sample and is then interpolated
  // linearly, so 950 lies halfway between 100 and 900.
  const CursorCase cases[] = {{-5, 100, 100}, {0, 100, 100},  {500, 100, 100}, {900, 100, 100},
                              {950, 500, 500}, {1000, 900, 900}, {2000, 900, 900}};
  for (const CursorCase& k : cases) {
    SCOPED_TRACE(k.t);
    EXPECT_NEAR(cursor_at(c, k.t).x, k.x, 1e-3);
    EXPECT_NEAR(cursor_at(c, k.t).y, k.y, 1e-3);
  }
  s.samples = {sample(0, 0, 0), sample(50, 1, 1)};
  // With only a 50 ms gap, the interpolation covers the whole gap.
  EXPECT_NEAR(cursor_at(build(s), 25).x, 500, 1e-3);
  // Samples closer than 0.0001 ms: the earlier position, no interpolation.
  s.samples = {sample(0, 0.2f, 0.2f), sample(0.00005, 0.6f, 0.6f), sample(10, 0.8f, 0.8f)};
  EXPECT_NEAR(cursor_at(build(s), 0.00001).x, 200, 1e-3);
}

TEST(CursorPath, SmoothingWindow) {
  Scenario s;
  s.source_width = 1000;
  s.source_height = 1000;
  s.samples = {sample(0, 0.25f, 0.5f)};
  EXPECT_FLOAT_EQ(smoothed_cursor_at(build(s), 5000).x, 250);  // a lone sample counts at any time
  s.samples = {sample(0, 0.2f, 0.5f), sample(100, 0.4f, 0.5f)};
  EXPECT_FLOAT_EQ(smoothed_cursor_at(build(s), 5000).x, 400);  // weights vanish: the cursor itself
  EXPECT_NEAR(smoothed_cursor_at(build(s), 50).x, 300, 1e-3);  // symmetric weights
  s.samples = {sample(0, 0.1f, 0.5f), sample(900, 0.2f, 0.5f), sample(1000, 0.4f, 0.5f),
               sample(1100, 0.6f, 0.5f), sample(2000, 0.9f, 0.5f)};
  // Samples 1000 ms away lie outside the 600 ms reach, except the last one
  // before it, whose weight is tiny.
  const float got = smoothed_cursor_at(build(s), 1000).x;
  EXPECT_NEAR(got, 400, 1.0);
  EXPECT_LT(got, 400);
}

TEST(CursorPath, WithoutSamplesIsTheCentre) {
  const Compositor c = build(Scenario{});
  // With no samples, both paths sit at the frame centre, 960 by 540.
  EXPECT_FLOAT_EQ(cursor_at(c, 10).x, 960);
  EXPECT_FLOAT_EQ(smoothed_cursor_at(c, 10).y, 540);
}

}  // namespace
}  // namespace tavlet::compositor
