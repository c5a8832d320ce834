// Whether a window is on the screen as the X server has it: the recording's
// first frame waits for the editor window to be gone.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/window_map.h"

namespace tavlet::platform {
namespace {

class WindowMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) GTEST_SKIP() << "cannot open the X display";
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 10, 64, 48, 0, 0, 0);
    XSync(display_, False);
  }
  void TearDown() override {
    if (display_ == nullptr) return;
    if (window_ != 0) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  void map(bool on) {
    if (on) {
      XMapWindow(display_, window_);
    } else {
      XUnmapWindow(display_, window_);
    }
    XSync(display_, False);
  }
  Display* display_ = nullptr;
  Window window_ = 0;
};

TEST_F(WindowMapTest, FollowsMappingAndDestruction) {
  EXPECT_EQ(window_on_screen(window_), WindowOnScreen::kGone) << "created unmapped";
  map(true);
  EXPECT_EQ(window_on_screen(window_), WindowOnScreen::kShown);
  EXPECT_FALSE(wait_window_gone(window_, std::chrono::milliseconds(30)));

  // Unmapped by another client a little later: the wait sees it go.
  std::thread unmapper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    map(false);
  });
  const auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(wait_window_gone(window_, std::chrono::milliseconds(2000)));
  unmapper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1000));

  // A child of an unmapped parent is not viewable either (an iconified, reparented window).
  const Window child = XCreateSimpleWindow(display_, window_, 0, 0, 8, 8, 0, 0, 0);
  XMapWindow(display_, child);
  XSync(display_, False);
  EXPECT_EQ(window_on_screen(child), WindowOnScreen::kGone);

  // Unmapped inside a frame that still shows, as while a window manager plays
  // its minimise animation: on the screen until the frame goes too.
  XUnmapWindow(display_, child);
  map(true);
  EXPECT_EQ(window_on_screen(child), WindowOnScreen::kShown);
  map(false);
  EXPECT_EQ(window_on_screen(child), WindowOnScreen::kGone);

  XDestroyWindow(display_, window_);
  XSync(display_, False);
  window_ = 0;
  EXPECT_EQ(window_on_screen(child), WindowOnScreen::kGone);
  EXPECT_TRUE(wait_window_gone(child, std::chrono::milliseconds(10)));
}

TEST(WindowMap, NoWindowIsUnknownAndNeverWaitedFor) {
  EXPECT_EQ(window_on_screen(0), WindowOnScreen::kUnknown);
  EXPECT_TRUE(wait_window_gone(0, std::chrono::seconds(5)));
}

}  // namespace
}  // namespace tavlet::platform
