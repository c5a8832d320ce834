// The capture-source list, source ids and capture rectangles; the real list
// from RandR monitors under the test display.
#include "capture/capture_sources.h"

#include <gtest/gtest.h>

#include "capture_test_support.h"

namespace tavlet::capture {
namespace {

using platform::MonitorInfo;
using platform::MonitorRect;

// Each monitor becomes `display_<index>` in list order, named after its output, or "Primary" when
// its flag is set. Width is right minus left, so the rectangle from -1280 to 0 gives 1280. The two
// fixed entries always follow at 1280 x 720.
TEST(CaptureSources, DisplaysInOrderThenTheTwoFixedEntries) {
  std::vector<MonitorInfo> monitors = {
      {11, {-1280, 0, 0, 1024}, false, "DP-1"},
      {12, {0, 0, 1920, 1080}, true, "HDMI-1"},
  };
  auto sources = capture_sources_from(monitors);
  ASSERT_EQ(sources.size(), 4u);
  EXPECT_EQ(sources[0].id, "display_0");
  EXPECT_EQ(sources[0].name, "Display 1 (DP-1)");
  EXPECT_EQ(sources[0].source_type, "display");
  EXPECT_EQ(sources[0].width, 1280u);
  EXPECT_EQ(sources[0].height, 1024u);
  EXPECT_EQ(sources[1].id, "display_1");
  EXPECT_EQ(sources[1].name, "Display 2 (Primary)");
  EXPECT_EQ(sources[2].id, "window_active");
  EXPECT_EQ(sources[2].name, "Active Window Capture");
  EXPECT_EQ(sources[2].source_type, "window");
  EXPECT_EQ(sources[2].width, 1280u);
  EXPECT_EQ(sources[2].height, 720u);
  EXPECT_EQ(sources[3].id, "crop_region");
  EXPECT_EQ(sources[3].name, "Custom Region Crop (Area)");
  EXPECT_EQ(sources[3].source_type, "region");
}

// The expected text pins the keys to id, name, source_type, width, height, not alphabetical order,
// so a serializer that sorts keys fails here.
TEST(CaptureSources, JsonKeepsTheFieldOrder) {
  auto sources = capture_sources_from({{1, {0, 0, 1280, 800}, true, "screen"}});
  EXPECT_EQ(capture_sources_json(sources).dump(),
            R"j([{"id":"display_0","name":"Display 1 (Primary)","source_type":"display","width":1280,"height":800},)j"
            R"j({"id":"window_active","name":"Active Window Capture","source_type":"window","width":1280,"height":720},)j"
            R"j({"id":"crop_region","name":"Custom Region Crop (Area)","source_type":"region","width":1280,"height":720}])j");
}

// With no monitors, one 1920 x 1080 entry stands in for the display. monitor_rect_from falls back
// to the same size.
TEST(CaptureSources, NoMonitorGivesTheFallbackEntry) {
  auto sources = capture_sources_from({});
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0].id, "display_0");
  EXPECT_EQ(sources[0].name, "Primary Display (1920x1080)");
  EXPECT_EQ(sources[0].width, 1920u);
  EXPECT_EQ(sources[0].height, 1080u);
  MonitorRect rect = monitor_rect_from({}, "display_0");
  EXPECT_EQ(rect.right, 1920);
  EXPECT_EQ(rect.bottom, 1080);
}

// Only the exact prefix "display_", then an optional single plus and decimal digits that fit in 32
// bits, yields a number. Every other form gives 0: a minus sign, trailing or leading junk, a
// capital letter, or 4294967296, which is one past the 32-bit maximum.
TEST(CaptureSources, SourceIndexTable) {
  struct Case {
    const char* id;
    uint32_t index;
  };
  const Case cases[] = {
      {"display_0", 0}, {"display_1", 1}, {"display_+1", 1}, {"display_17", 17},
      {"display_", 0},  {"display_x", 0}, {"display_-1", 0}, {"display_4294967295", 4294967295u},
      {"display_4294967296", 0}, {"display_1x", 0}, {"display_++1", 0}, {"display_ 1", 0},
      {"window_active", 0}, {"crop_region", 0}, {"", 0}, {"Display_1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(source_index(c.id), c.index);
  }
}

// An index past the list, such as display_2 with two monitors, and any non-display id both select
// the first monitor, whose left edge is 0.
TEST(CaptureSources, IdsPickTheirMonitorOrTheFirst) {
  std::vector<MonitorInfo> monitors = {
      {1, {0, 0, 1920, 1080}, true, "a"},
      {2, {1920, -200, 3200, 824}, false, "b"},
  };
  struct Case {
    const char* id;
    int32_t left;
  };
  const Case cases[] = {{"display_0", 0},     {"display_1", 1920}, {"display_+1", 1920}, {"display_2", 0},
                        {"window_active", 0}, {"crop_region", 0},  {"display_-1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(monitor_rect_from(monitors, c.id).left, c.left);
  }
}

// Only the size changes; the origin stays put. Odd sizes lose one pixel, so 1001 x 601 becomes
// 1000 x 600, and a 1 x 1 monitor ends at 0 x 0.
TEST(CaptureSources, CaptureRectangleIsRoundedDownToEvenSizes) {
  struct Case {
    MonitorRect monitor;
    platform::GrabRect expected;
  };
  const Case cases[] = {
      {{0, 0, 1001, 601}, {0, 0, 1000, 600}},
      {{-1001, -601, 0, 0}, {-1001, -601, 1000, 600}},
      {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
      {{10, 20, 11, 21}, {10, 20, 0, 0}},
  };
  for (const Case& c : cases) {
    platform::GrabRect rect = capture_rect_from(c.monitor);
    EXPECT_EQ(rect.x, c.expected.x);
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
  }
}

// Virtual monitors on a private X server of 1920 x 1080.
class VirtualMonitors : public ::testing::Test {
 protected:
  // PrivateDisplay points DISPLAY at its own server, so the source functions below query that
  // server rather than the shared display.
  void SetUp() override {
    display_.emplace("1920x1080x24");
    if (!display_->ready()) GTEST_SKIP() << "needs Xvfb: " << display_->error();
  }
  // Geometry follows xrandr's width/mm x height/mm +x+y form. The monitors go away with the
  // private server when the fixture ends.
  void add(const std::string& name, const std::string& geometry, const std::string& output) {
    auto run = run_tool("xrandr", {"--setmonitor", name, geometry, output});
    ASSERT_TRUE(run.status.success()) << run.stderr_text;
    added_.push_back(name);
  }
  std::vector<std::string> added_;
  std::optional<PrivateDisplay> display_;
};

TEST_F(VirtualMonitors, RandrMonitorsListAsDisplays) {
  auto single = get_capture_sources();
  ASSERT_EQ(single.size(), 3u);
  EXPECT_EQ(single[0].id, "display_0");
  EXPECT_EQ(single[0].name, "Display 1 (screen)");  // a fresh server names no primary output
  EXPECT_EQ(single[0].width, 1920u);
  EXPECT_EQ(single[0].height, 1080u);
  // Marking the output primary changes only the name of the first entry to "Primary".
  ASSERT_TRUE(run_tool("xrandr", {"--output", "screen", "--primary"}).status.success());
  EXPECT_EQ(get_capture_sources()[0].name, "Display 1 (Primary)");

  // The first takes over the display's output, so these two are all the monitors.
  add("TavletLeft", "1000/260x600/160+0+0", "screen");
  // Output "none" leaves this monitor unbound to any output. Its 640 x 480 area starts at x 1000,
  // which the rectangle check below reads back as right 1640.
  add("TavletRight", "640/170x480/130+1000+0", "none");
  auto sources = get_capture_sources();
  ASSERT_EQ(sources.size(), 4u);
  EXPECT_EQ(sources[0].id, "display_0");
  EXPECT_EQ(sources[0].name, "Display 1 (TavletLeft)");
  EXPECT_EQ(sources[0].width, 1000u);
  EXPECT_EQ(sources[0].height, 600u);
  EXPECT_EQ(sources[1].id, "display_1");
  EXPECT_EQ(sources[1].name, "Display 2 (TavletRight)");
  EXPECT_EQ(sources[1].width, 640u);
  EXPECT_EQ(sources[1].height, 480u);
  EXPECT_EQ(sources[2].id, "window_active");
  EXPECT_EQ(sources[3].id, "crop_region");

  MonitorRect right = monitor_rect_for_source("display_1");
  EXPECT_EQ(right.left, 1000);
  EXPECT_EQ(right.top, 0);
  EXPECT_EQ(right.right, 1640);
  EXPECT_EQ(right.bottom, 480);
  // display_7 names no monitor, so the lookup returns the first one, whose right edge is 1000.
  EXPECT_EQ(monitor_rect_for_source("display_7").right, 1000);  // unknown number: the first monitor
  auto monitors = platform::list_monitors();
  ASSERT_EQ(monitors.size(), 2u);
  // The handle lookup follows the same index order as list_monitors, so display_1 maps to its
  // second entry.
  EXPECT_EQ(monitor_handle_for_source("display_1"), monitors[1].handle);
  EXPECT_NE(monitors[0].handle, monitors[1].handle);
}

}  // namespace
}  // namespace tavlet::capture
