// The springs behave as the preview's, and the export's clock maps output
// time to source time past the cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "compositor/compositor.h"
#include "compositor/motion.h"
#include "compositor/motion_clock.h"

#include "card_look.h"

namespace tavlet::compositor {
namespace {

// Steps the spring at 60 Hz and records the value after each update, so entry i holds the result
// of step i + 1.
std::vector<double> run(Spring& s, int steps) {
  std::vector<double> v;
  for (int i = 0; i < steps; ++i) v.push_back(s.update(1.0 / 60));
  return v;
}

TEST(Springs, TheCameraZoomOvershootsAZoomAndDipsBelowOneComingBack) {
  MotionState state;
  state.zoom.set_target(1.85);
  const auto in = run(state.zoom, 60);
  const auto peak = std::max_element(in.begin(), in.end());
  // The peak's index plus one is its step number, because run records after each update; the zoom
  // toward 1.85 must peak at step 22.
  EXPECT_EQ(peak - in.begin() + 1, 22);
  EXPECT_NEAR(*peak, 1.9642, 1e-4);
  // The return run starts from rest_at(1.85), so its dip is counted in steps from that call and
  // not from where the first 60 steps left the spring.
  state.zoom.rest_at(1.85);
  state.zoom.set_target(1);
  // 600 steps are ten seconds at 1/60 s, long enough for the spring to settle within 1e-6 of 1.
  const auto out = run(state.zoom, 600);
  const auto dip = std::min_element(out.begin(), out.end());
  EXPECT_EQ(dip - out.begin() + 1, 22);
  EXPECT_NEAR(*dip, 0.8858, 1e-4);
  EXPECT_NEAR(out.back(), 1.0, 1e-6);
}

TEST(Springs, AClickPulseEndsAfterElevenStepsOfItsOwnClock) {
  CursorSpring cursor(0, 0);
  cursor.trigger_click_pulse();
  std::vector<double> scales;
  for (int i = 0; i < 40; ++i) scales.push_back(cursor.update(1.0 / 60).scale);
  // Entries 9 and 10 are the scales after steps 10 and 11 of the pulse.
  EXPECT_NEAR(scales[9], 1.330, 1e-3);
  EXPECT_NEAR(scales[10], 1.346, 1e-3);
  EXPECT_LT(*std::max_element(scales.begin(), scales.end()), 1.45);
  EXPECT_FALSE(cursor.is_clicked);
  // A step of 0 moves nothing.
  const double before = cursor.scale.current;
  cursor.update(0);
  EXPECT_EQ(cursor.scale.current, before);
}

TEST(MotionClock, SourceTimesSkipTheCuts) {
  // Worked with the offset of 300: output 1899 maps to 2199, just before the first cut; 1900 jumps
  // the 400 ms cut to 2600; 5500 gives 6200, which lands past 6100, so the second cut's 367 ms
  // push it to 6567.
  const std::vector<SourceCut> cuts = {{2200, 2600}, {6100, 6467}};
  const struct {
    double output, source;
  } cases[] = {{0, 300}, {1899, 2199}, {1900, 2600}, {5200, 5900}, {5500, 6567}};
  for (const auto& k : cases) EXPECT_DOUBLE_EQ(source_time_at(k.output, 300, cuts), k.source) << k.output;
}

TEST(MotionClock, NothingOfThePointerIsDrawnOverAnImportedClip) {
  // A click with a key combination just before a clip joined at 2000 ms; a take follows it from 5000 ms.
  MotionScene scene;
  scene.geometry.content = {0, 0, 1920, 1080};
  scene.geometry.recording = scene.geometry.content;
  scene.scene_duration_ms = 8000;
  scene.events = {move_at(0, 0.2, 0.2), click_at(1900, 0.2, 0.2), keys_at(1950, "Ctrl + S"), move_at(5000, 0.8, 0.8),
                  move_at(6000, 0.7, 0.7)};
  // Nothing is tracked from 2000 to 5000 ms, so the take's move at 5000 is the first event after
  // the clip.
  scene.untracked = {{2000, 5000}};
  MotionClock clock(scene, 0, {});
  const struct {
    double ms;
    bool shown;
    bool pill;
  } cases[] = {{1980, true, true}, {2050, false, false}, {4980, false, false}, {5020, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    const MotionFrame& f = clock.at(c.ms).motion;
    EXPECT_EQ(f.cursor_shown, c.shown);
    // The click counts as active only where the cursor is also shown.
    EXPECT_EQ(f.click_active, c.shown && c.pill);  // the click's effect stops with the cursor
    EXPECT_EQ(f.keystroke != nullptr, c.pill);
  }
}

}  // namespace
}  // namespace tavlet::compositor
