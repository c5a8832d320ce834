// The screen grab back-ends on the test display: a painted pattern comes back
// as BGRA bytes; the damage back-end answers "no new image" for a still screen.
#include "platform/screen_grab.h"

#include <gtest/gtest.h>

#include <vector>

#include "capture_test_support.h"
#include "platform/clock.h"
#include "platform/linux/screen_grab_xshm.h"

namespace tavlet::platform {
namespace {

using capture::run_tool;

// Field order follows the byte order of a grabbed pixel; the fourth byte of each pixel is never
// checked.
struct Bgr {
  uint8_t b, g, r;
};
constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kBlue{255, 0, 0};
constexpr Bgr kGreen{0, 255, 0};

// Each test skips, rather than fails, when no Xvfb display can start.
class ScreenGrab : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.ready()) GTEST_SKIP() << "needs Xvfb: " << display_.error();
  }

  // Tiles the root window with 8 x 8 squares: red where (x/8 + y/8) is even, else blue.
  void paint_checkerboard() {
    // Rows 0 to 7 get one two-byte pattern and rows 8 to 15 the swapped one, so the 16 x 16 bitmap
    // holds a 2 x 2 block of 8-pixel squares.
    std::string bits;
    for (int row = 0; row < 16; ++row) bits += std::string(row == 0 ? "" : ", ") + (row < 8 ? "0xff, 0x00" : "0x00, 0xff");
    std::string path = dir_.path() + "/checker.xbm";
    capture::write_text(path, "#define checker_width 16\n#define checker_height 16\nstatic unsigned char checker_bits[] = {\n   " +
                                  bits + "};\n");
    // The root tiles the bitmap from the screen origin, so colours follow screen coordinates,
    // which is why the check below adds the rectangle's offset.
    auto run = run_tool("xsetroot", {"-bitmap", path, "-fg", "#ff0000", "-bg", "#0000ff"});
    ASSERT_TRUE(run.status.success()) << run.stderr_text;
  }
  void paint_solid(const std::string& colour) {
    auto run = run_tool("xsetroot", {"-solid", colour});
    ASSERT_TRUE(run.status.success()) << run.stderr_text;
  }

  static Bgr pixel(const std::vector<std::byte>& frame, const GrabRect& rect, int x, int y) {
    // Rows are packed at width x 4 bytes with no padding: pixel 2, 1 in a 64-wide frame starts at
    // (64 + 2) x 4 = 264.
    size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(rect.width) + static_cast<size_t>(x)) * 4;
    return {static_cast<uint8_t>(frame[offset]), static_cast<uint8_t>(frame[offset + 1]),
            static_cast<uint8_t>(frame[offset + 2])};
  }
  static void expect_pixel(const std::vector<std::byte>& frame, const GrabRect& rect, int x, int y, Bgr want) {
    Bgr got = pixel(frame, rect, x, y);
    EXPECT_EQ(got.b, want.b) << "at " << x << "," << y;
    EXPECT_EQ(got.g, want.g) << "at " << x << "," << y;
    EXPECT_EQ(got.r, want.r) << "at " << x << "," << y;
  }
  static void expect_checkerboard(const std::vector<std::byte>& frame, const GrabRect& rect) {
    // The points sit on both sides of square edges (7 against 8) and include the frame's last
    // pixel, 63, 31.
    const int points[][2] = {{0, 0}, {7, 7}, {8, 0}, {0, 8}, {8, 8}, {63, 31}, {20, 13}, {45, 30}};
    for (const auto& p : points) {
      int screen_x = rect.x + p[0];
      int screen_y = rect.y + p[1];
      // For frame point 0, 0 the screen point is 100, 52: 12 + 6 = 18 is even, so red is expected.
      expect_pixel(frame, rect, p[0], p[1], (screen_x / 8 + screen_y / 8) % 2 == 0 ? kRed : kBlue);
    }
  }

  capture::PrivateDisplay display_;  // 640 x 480, ours alone to repaint
  capture::TempDir dir_;
  // The rectangle is off the origin and off the 8-pixel grid (100 and 52 each leave 4), so frame
  // and screen coordinates differ.
  const GrabRect rect_{100, 52, 64, 32};
};

TEST_F(ScreenGrab, EachBackEndReturnsThePaintedPixels) {
  paint_checkerboard();
  for (GrabBackend backend : {GrabBackend::XShmDamage, GrabBackend::XGetImage}) {
    SCOPED_TRACE(static_cast<int>(backend));
    auto grabber = open_screen_grabber(backend, rect_);
    ASSERT_TRUE(grabber) << grabber.error();
    std::vector<std::byte> frame(static_cast<size_t>(rect_.width * rect_.height * 4));
    // The first grab after opening must give a new image even though nothing was painted since.
    GrabOutcome outcome = (*grabber)->grab(frame, std::chrono::milliseconds(50));
    ASSERT_EQ(outcome.status, GrabStatus::NewImage) << outcome.error;
    expect_checkerboard(frame, rect_);
  }
  std::vector<std::byte> once(static_cast<size_t>(rect_.width * rect_.height * 4));
  // The one-shot grab fills a caller buffer without opening a grabber and gives the same pattern.
  ASSERT_TRUE(grab_screen_once(rect_, once));
  expect_checkerboard(once, rect_);
}

TEST_F(ScreenGrab, DamageBackEndReportsNoNewImageForAStillScreen) {
  paint_solid("#00ff00");
  auto grabber = open_screen_grabber(GrabBackend::XShmDamage, rect_);
  ASSERT_TRUE(grabber) << grabber.error();
  std::vector<std::byte> frame(static_cast<size_t>(rect_.width * rect_.height * 4));
  // The first grab reports a new image; the still-screen answer only comes on later grabs.
  ASSERT_EQ((*grabber)->grab(frame, std::chrono::milliseconds(50)).status, GrabStatus::NewImage);
  expect_pixel(frame, rect_, 5, 5, kGreen);

  // Nothing changed: the grab waits its time-out and leaves the buffer alone.
  std::fill(frame.begin(), frame.end(), std::byte{7});
  uint64_t before = qpc_now_ns();
  EXPECT_EQ((*grabber)->grab(frame, std::chrono::milliseconds(60)).status, GrabStatus::NoNewImage);
  // A 55 ms bound leaves 5 ms of slack under the 60 ms time-out for timer granularity.
  EXPECT_GE(qpc_now_ns() - before, 55'000'000u);
  EXPECT_EQ(frame[0], std::byte{7});

  paint_solid("#0000ff");
  // A longer time-out gives the repaint's notification room to arrive.
  GrabOutcome outcome = (*grabber)->grab(frame, std::chrono::milliseconds(500));
  ASSERT_EQ(outcome.status, GrabStatus::NewImage) << outcome.error;
  expect_pixel(frame, rect_, 5, 5, kBlue);
}

// One change notification lost (the server sends no other while the damage
// stays). Without re-arming the grab freezes on the old image, which shows the
// loss is real; with it the change is seen and later ones are notified again.
TEST_F(ScreenGrab, DamageBackEndRecoversFromALostNotification) {
  for (bool rearm : {false, true}) {
    SCOPED_TRACE(rearm ? "re-arming" : "never re-arming");
    paint_solid("#00ff00");
    linux_grab::XShmDamageOptions options;
    // One hour never comes due within the loop's at most 30 grabs of 50 ms, so re-arming is off;
    // 250 ms fires well within it.
    options.rearm_after = rearm ? std::chrono::nanoseconds(std::chrono::milliseconds(250))
                                : std::chrono::nanoseconds(std::chrono::hours(1));
    // The first change notification after opening is dropped.
    options.lose_notifications = 1;
    auto grabber = linux_grab::open_xshm_damage(rect_, options);
    ASSERT_TRUE(grabber) << grabber.error();
    std::vector<std::byte> frame(static_cast<size_t>(rect_.width * rect_.height * 4));
    ASSERT_EQ((*grabber)->grab(frame, std::chrono::milliseconds(50)).status, GrabStatus::NewImage);

    paint_solid("#0000ff");
    GrabStatus status = GrabStatus::NoNewImage;
    for (int i = 0; i < 30 && status == GrabStatus::NoNewImage; ++i) {
      status = (*grabber)->grab(frame, std::chrono::milliseconds(50)).status;
    }
    if (!rearm) {
      EXPECT_EQ(status, GrabStatus::NoNewImage);
      continue;
    }
    // Only re-arming gets here; the blue pixel shows the missed change was picked up.
    ASSERT_EQ(status, GrabStatus::NewImage);
    expect_pixel(frame, rect_, 5, 5, kBlue);
    paint_solid("#ff0000");
    // A later repaint must arrive through a notification again, within 2 s.
    ASSERT_EQ((*grabber)->grab(frame, std::chrono::milliseconds(2000)).status, GrabStatus::NewImage);
    expect_pixel(frame, rect_, 5, 5, kRed);
  }
}

// The time-out given to the plain back-end acts as the least gap between its grabs.
TEST_F(ScreenGrab, PlainBackEndCapsItsRate) {
  auto grabber = open_screen_grabber(GrabBackend::XGetImage, rect_);
  ASSERT_TRUE(grabber) << grabber.error();
  std::vector<std::byte> frame(static_cast<size_t>(rect_.width * rect_.height * 4));
  uint64_t before = qpc_now_ns();
  for (int i = 0; i < 4; ++i) ASSERT_EQ((*grabber)->grab(frame, std::chrono::milliseconds(20)).status, GrabStatus::NewImage);
  // Four grabs, at most one per 20 ms: at least three waits.
  EXPECT_GE(qpc_now_ns() - before, 59'000'000u);
}

TEST_F(ScreenGrab, BadRectanglesAreErrorsNotCrashes) {
  EXPECT_FALSE(open_screen_grabber(GrabBackend::XGetImage, GrabRect{0, 0, 0, 10}));
  // A zero-width rectangle and the None back-end both fail at open rather than at grab time.
  EXPECT_FALSE(open_screen_grabber(GrabBackend::None, rect_));
  // A rectangle reaching past the screen: the server refuses, the grab says so.
  auto grabber = open_screen_grabber(GrabBackend::XGetImage, GrabRect{600, 440, 64, 64});
  ASSERT_TRUE(grabber);
  std::vector<std::byte> frame(64 * 64 * 4);
  GrabOutcome outcome = (*grabber)->grab(frame, std::chrono::milliseconds(0));
  EXPECT_EQ(outcome.status, GrabStatus::Error);
  EXPECT_FALSE(outcome.error.empty());
  // The connection still works afterwards.
  auto good = open_screen_grabber(GrabBackend::XGetImage, rect_);
  ASSERT_TRUE(good);
  std::vector<std::byte> small(static_cast<size_t>(rect_.width * rect_.height * 4));
  EXPECT_EQ((*good)->grab(small, std::chrono::milliseconds(0)).status, GrabStatus::NewImage);
}

}  // namespace
}  // namespace tavlet::platform
