// Keeping the recorder bar on its screen after a drag: which screen owns it,
// and where it goes back to.
#include <gtest/gtest.h>

#include <vector>

#include "host/screen_clamp.h"

namespace tavlet::host {
namespace {

// Two 1920 x 1080 screens side by side, the left one primary.
const std::vector<ScreenRect> kScreens = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
// The bar's size, used to work out each clamped edge: the bottom limit is 1080 - 44 = 1036, and
// the right screen's right limit is 3840 - 320 = 3520.
constexpr int kBarW = 320;
constexpr int kBarH = 44;

// `last` is the index of the screen the bar was last on, or nullopt when it is unknown; `owner` is
// the expected owning index; `x` and `y` are the expected top-left corner after clamping.
struct Case {
  const char* name;
  ScreenRect bar;
  std::optional<size_t> last;
  size_t owner;
  int x;
  int y;
};

TEST(ScreenClamp, PutsTheBarBackOnItsScreen) {
  // The bar's centre decides which screen owns it, even over `last`. At x 1800 the centre is 1960,
  // so the right screen owns it and x becomes 1920. At x 1700 the centre is 1860, so the left
  // screen owns it and x becomes 1600. An index of 7 is past the list, so the first screen is
  // used.
  const Case cases[] = {
      {"inside stays", {800, 976, kBarW, kBarH}, 0, 0, 800, 976},
      {"thrown below the bottom (seen at 1370,1654)", {1370, 1654, kBarW, kBarH}, 0, 0, 1370, 1080 - kBarH},
      {"half over the left edge", {-100, 500, kBarW, kBarH}, 0, 0, 0, 500},
      {"above the top", {600, -30, kBarW, kBarH}, 0, 0, 600, 0},
      {"centre on the right screen belongs there", {1800, 300, kBarW, kBarH}, 0, 1, 1920, 300},
      {"straddling, centre on the left screen", {1700, 300, kBarW, kBarH}, 1, 0, 1920 - kBarW, 300},
      {"far off every screen goes back to the last one", {9000, 9000, kBarW, kBarH}, 1, 1, 3840 - kBarW, 1080 - kBarH},
      {"off every screen, last unknown: the first", {-5000, 200, kBarW, kBarH}, std::nullopt, 0, 0, 200},
      {"last no longer listed: the first", {9000, -9000, kBarW, kBarH}, 7, 0, 1920 - kBarW, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto owner = owning_screen(c.bar, kScreens, c.last);
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(*owner, c.owner);
    // The bar is clamped only against its owning screen, and its width is checked unchanged, so it
    // is moved and never resized.
    const ScreenRect kept = kept_inside(c.bar, kScreens[*owner]);
    EXPECT_EQ(kept.x, c.x);
    EXPECT_EQ(kept.y, c.y);
    EXPECT_EQ(kept.width, kBarW);
  }
}

TEST(ScreenClamp, NoScreensNoOwner) {
  // With an empty screen list there is no owner, even though a last index of 0 is given.
  EXPECT_FALSE(owning_screen({0, 0, 10, 10}, {}, 0).has_value());
}

TEST(ScreenClamp, AWindowLargerThanItsScreenKeepsItsTopLeftCornerOnIt) {
  // Fitting the right edge would put x at 1920 - 4000 = -2080, but the corner is expected at the
  // screen's origin instead.
  const ScreenRect kept = kept_inside({-50, -60, 4000, 2000}, {0, 0, 1920, 1080});
  EXPECT_EQ(kept.x, 0);
  EXPECT_EQ(kept.y, 0);
}

}  // namespace
}  // namespace tavlet::host
