// Where start_recording puts the recorder bar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/recording/recording_windows.h"
#include "app/recording/window_fakes.h"

namespace tavlet::app {
namespace {

using testing::CallLog;
using testing::FakeWindows;

// The expected numbers fit the monitor taken in logical units, origin and size divided by its
// scale, with the 320 by 44 bar centred across it and its bottom 60 above the monitor's bottom.
// For the monitor at x 1920 with scale 1.25: 2560 / 1.25 = 2048, (2048 - 320) / 2 + 1920 / 1.25 =
// 2400, and 1440 / 1.25 - 44 - 60 = 1048. The current monitor wins over the primary, and with
// neither known no window step is taken.
TEST(OverlayPlacement, MonitorOfTheBar) {
  struct Case {
    std::string what;
    std::optional<MonitorInfo> current;
    std::optional<MonitorInfo> primary;
    std::vector<std::string> ops;
  };
  const MonitorInfo full_hd{"a", 0, 0, 1920, 1080, 1.0};
  const Case cases[] = {
      {"1080p primary", std::nullopt, full_hd, {"overlay size 320 44", "overlay position 800 976"}},
      {"scaled primary", std::nullopt, MonitorInfo{"b", 0, 0, 2880, 1620, 1.5},
       {"overlay size 320 44", "overlay position 800 976"}},
      {"second monitor holds the bar", MonitorInfo{"c", 1920, 0, 2560, 1440, 1.25}, full_hd,
       {"overlay size 320 44", "overlay position 2400 1048"}},
      {"1440p at 1.5", MonitorInfo{"d", 0, 0, 2560, 1440, 1.5}, std::nullopt,
       {"overlay size 320 44", "overlay position 693.3333333333334 856"}},
      {"no monitor known", std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallLog log;
    FakeWindows windows(log);
    windows.current = c.current;
    windows.primary = c.primary;
    place_overlay_on_its_monitor(windows);
    EXPECT_EQ(log.entries(), c.ops);
  }
}

// Only main exists, so showing the overlay finds no window to act on and logs no step, while the
// minimise still runs.
TEST(OverlayPlacement, MissingOverlayIsSkippedButMainIsMinimised) {
  CallLog log;
  FakeWindows windows(log);
  windows.windows = {"main"};
  windows.primary = MonitorInfo{"a", 0, 0, 1920, 1080, 1.0};
  minimize_main_for_recording(windows);
  show_overlay_for_recording(windows);
  EXPECT_EQ(log.entries(), std::vector<std::string>{"main minimize"});
}

}  // namespace
}  // namespace tavlet::app
