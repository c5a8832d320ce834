/*
 * Checks what make_compositor derives from its settings and how click search behaves. Only samples
 * flagged as clicks become click points, stably sorted by time, while the settings keep the
 * samples as given. The background always has the output work size, whatever the preset name.
 * has_click_between searches sorted clicks over a range that includes both ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compositor/compositor.h"

namespace tavlet::compositor {
namespace {

// The sample sits at y 0.5 with the given click flag; its last member is left empty.
MouseSample sample(double t, float x, bool click) { return {t, x, 0.5f, click, {}}; }

TEST(CompositorBuild, ClicksAreSortedStablyFromClickSamplesOnly) {
  CompositorSettings s;
  s.bg_type = "solid";
  s.mouse_samples = {sample(300, 0.3f, true), sample(100, 0.1f, true), sample(200, 0.9f, false),
                     sample(100, 0.2f, true), sample(50, 0.5f, false)};
  const Compositor c = make_compositor(1920, 1080, 8, 4, s);
  // Two clicks share 100 ms; a stable sort keeps 0.1 before 0.2 because that was their input
  // order.
  ASSERT_EQ(c.clicks.size(), 3u);
  EXPECT_EQ(c.clicks[0].x, 0.1f);
  EXPECT_EQ(c.clicks[1].x, 0.2f);
  EXPECT_EQ(c.clicks[2].x, 0.3f);
  EXPECT_EQ(c.clicks[2].timestamp_ms, 300);
  EXPECT_EQ(c.settings.mouse_samples.size(), 5u);  // kept in the order received

  s.mouse_samples = {sample(10, 0.1f, false)};
  EXPECT_TRUE(make_compositor(1920, 1080, 8, 4, s).clicks.empty());
}

TEST(CompositorBuild, BackgroundAlwaysHasTheWorkSize) {
  for (std::string name : {"gradient", "solid", "custom", "silk_amber", "no such preset"}) {
    SCOPED_TRACE(name);
    CompositorSettings s;
    s.bg_type = name;
    s.wallpaper_dirs = std::vector<std::string>{};
    EXPECT_EQ(make_compositor(1920, 1080, 33, 17, s).background.size(), 33u * 17 * 4);
    // A zero output width gives an empty background rather than a sized one.
    EXPECT_TRUE(make_compositor(1920, 1080, 0, 17, s).background.empty());
  }
}

TEST(CompositorBuild, ClickSearchByBisection) {
  const std::vector<ClickPoint> clicks = {{100, 0, 0}, {200, 0, 0}, {200, 0, 0}, {900, 0, 0}};
  struct Case {
    double from, to;
    bool found;
  } cases[] = {{0, 99, false}, {0, 100, true}, {100, 100, true}, {101, 199, false},
               {150, 250, true}, {201, 899, false}, {901, 1e9, false}, {500, 400, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from << ".." << k.to);
    EXPECT_EQ(has_click_between(clicks, k.from, k.to), k.found);
  }
  EXPECT_FALSE(has_click_between({}, 0, 1e9));
}

}  // namespace
}  // namespace tavlet::compositor
