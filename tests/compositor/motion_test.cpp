// The springs behave as the preview's, and the export's clock maps output
// time to source time past the cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "compositor/compositor.h"
#include "compositor/motion.h"
#include "compositor/motion_clock.h"

namespace tavlet::compositor {
namespace {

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
  EXPECT_EQ(peak - in.begin() + 1, 22);
  EXPECT_NEAR(*peak, 1.9642, 1e-4);
  state.zoom.rest_at(1.85);
  state.zoom.set_target(1);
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
  const std::vector<SourceCut> cuts = {{2200, 2600}, {6100, 6467}};
  const struct {
    double output, source;
  } cases[] = {{0, 300}, {1899, 2199}, {1900, 2600}, {5200, 5900}, {5500, 6567}};
  for (const auto& k : cases) EXPECT_DOUBLE_EQ(source_time_at(k.output, 300, cuts), k.source) << k.output;
}

}  // namespace
}  // namespace tavlet::compositor
