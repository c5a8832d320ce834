// Capture exclusion: the registry and its log lines, and on a private display
// the grabbed images without the marked windows: what lies below them (other
// windows in stacking order, the desktop background) instead, also after a
// move, and today's images with one log line where the display cannot.
#include "capture/capture_exclusion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "capture/capture_services.h"
#include "capture/frame_grabber.h"
#include "capture_test_support.h"
#include "platform/screen_grab.h"
#include "platform/window_exclusion.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status
#undef None
#undef Bool

namespace tavlet::capture {
namespace {

using namespace std::chrono_literals;

class CaptureExclusion : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureServices services;
    services.app_log = [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
    set_capture_services(std::move(services));
  }
  void TearDown() override {
    for (NativeWindowId window : excluded_windows()) set_capture_exclusion(window, false);
    set_capture_services({});
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_F(CaptureExclusion, CallsMarkWindowsAndLogOneLineEach) {
  struct Step {
    std::string label;
    std::optional<NativeWindowId> window;
    bool exclude;
    std::vector<NativeWindowId> marked_after;
    bool logs;
  };
  const Step steps[] = {
      {"overlay", 0x2a0b4c, true, {0x2a0b4c}, true},
      {"recording_border", 0x400001, true, {0x2a0b4c, 0x400001}, true},
      {"overlay", 0x2a0b4c, true, {0x2a0b4c, 0x400001}, true},  // twice: two identical lines
      {"main", 0x100, true, {0x2a0b4c, 0x400001}, false},       // main is never touched
      {"main", 0x100, false, {0x2a0b4c, 0x400001}, false},
      {"overlay", std::nullopt, false, {0x2a0b4c, 0x400001}, false},  // no native id: skipped silently
      {"overlay", 0x2a0b4c, false, {0x400001}, true},
  };
  size_t expected_lines = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    apply_capture_exclusion(step.label, step.window, step.exclude);
    EXPECT_EQ(excluded_windows(), step.marked_after);
    if (step.logs) ++expected_lines;
    ASSERT_EQ(lines().size(), expected_lines);
  }
  EXPECT_EQ(lines()[0], "[SetWindowDisplayAffinity] HWND HWND(0x2a0b4c) -> " + capture_exclusion_outcome());
  EXPECT_EQ(lines()[0], lines()[2]);
}

// ---------------------------------------------------------------- on a display

constexpr unsigned long kGreen = 0x00ff00;
constexpr unsigned long kRed = 0xff0000;
constexpr unsigned long kBlue = 0x0000ff;
constexpr unsigned long kYellow = 0xffff00;
constexpr unsigned long kMagenta = 0xff00ff;  // the window to leave out

// A 320 x 240 private display with a wallpaper (yellow), a green window over
// all but its bottom 40 rows, a red window on it, the magenta "bar" across the
// green, the red and the bare desktop, and a blue window above the bar.
class ExclusionOnDisplay : public CaptureExclusion {
 protected:
  void open(std::vector<std::string> server_args = {}) {
    server_.emplace("320x240x24", std::move(server_args));
    if (!server_->ready()) GTEST_SKIP() << "needs Xvfb: " << server_->error();
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    set_wallpaper(kYellow);
    solid(0, 0, 320, 200, kGreen);
    solid(40, 100, 80, 80, kRed);
    bar_ = solid(60, 170, 200, 44, kMagenta);
    solid(240, 160, 40, 40, kBlue);
    XSync(display_, False);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    server_.reset();
    CaptureExclusion::TearDown();
  }

  Window solid(int x, int y, int w, int h, unsigned long rgb) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = rgb;
    Window window = XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, window);
    return window;
  }

  // As wallpaper setters do: the root's background and _XROOTPMAP_ID.
  void set_wallpaper(unsigned long rgb) {
    const Window root = DefaultRootWindow(display_);
    Pixmap pixmap = XCreatePixmap(display_, root, 320, 240, 24);
    GC gc = XCreateGC(display_, pixmap, 0, nullptr);
    XSetForeground(display_, gc, rgb);
    XFillRectangle(display_, pixmap, gc, 0, 0, 320, 240);
    XFreeGC(display_, gc);
    XSetWindowBackgroundPixmap(display_, root, pixmap);
    XClearWindow(display_, root);
    const Atom property = XInternAtom(display_, "_XROOTPMAP_ID", False);
    XChangeProperty(display_, root, property, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pixmap), 1);
  }

  static unsigned long rgb_at(const std::vector<std::byte>& frame, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
    return std::to_integer<unsigned long>(frame[at + 2]) << 16 | std::to_integer<unsigned long>(frame[at + 1]) << 8 |
           std::to_integer<unsigned long>(frame[at]);
  }
  static size_t count(const std::vector<std::byte>& frame, unsigned long rgb) {
    size_t n = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) n += rgb_at(frame, x, y) == rgb;
    return n;
  }

  std::optional<PrivateDisplay> server_;
  Display* display_ = nullptr;
  Window bar_ = 0;
  const platform::GrabRect rect_{0, 0, 320, 240};
};

TEST_F(ExclusionOnDisplay, MarkedWindowIsReplacedByWhatLiesBelowIt) {
  open();
  auto grabber = platform::open_screen_grabber(platform::GrabBackend::XShmDamage, rect_);
  ASSERT_TRUE(grabber) << grabber.error();
  auto exclusion = platform::open_window_exclusion(rect_);
  ASSERT_TRUE(exclusion) << exclusion.error();
  const uint64_t ids[] = {bar_};
  (*exclusion)->set_windows(ids);
  std::vector<std::byte> frame(320 * 240 * 4);

  struct Place {
    const char* what;
    int x, y;
  };
  const Place places[] = {{"where it started", 60, 170}, {"moved", 10, 20}, {"moved off the red", 100, 30}};
  for (const Place& place : places) {
    SCOPED_TRACE(place.what);
    XMoveWindow(display_, bar_, place.x, place.y);
    XSync(display_, False);
    (*exclusion)->before_grab();
    ASSERT_EQ((*grabber)->grab(frame, 200ms).status, platform::GrabStatus::NewImage);
    ASSERT_TRUE((*exclusion)->cover(frame));
    EXPECT_EQ(count(frame, kMagenta), 0u);
    // The whole picture is what the screen shows without the bar.
    const struct {
      int x, y;
      unsigned long rgb;
    } expected[] = {{70, 175, kRed}, {150, 190, kGreen}, {150, 210, kYellow}, {250, 180, kBlue},
                    {15, 25, kGreen}, {110, 35, kGreen}, {45, 105, kRed},     {300, 230, kYellow}};
    for (const auto& e : expected) EXPECT_EQ(rgb_at(frame, e.x, e.y), e.rgb) << e.x << "," << e.y;
  }

  // Without marked windows the image is the screen as it is.
  (*exclusion)->set_windows({});
  XMoveWindow(display_, bar_, 60, 170);
  XSync(display_, False);
  (*exclusion)->before_grab();
  ASSERT_EQ((*grabber)->grab(frame, 200ms).status, platform::GrabStatus::NewImage);
  ASSERT_TRUE((*exclusion)->cover(frame));
  EXPECT_EQ(count(frame, kMagenta), 200u * 44 - 20 * 30);  // less what the blue window covers
}

// Runs the grabber thread until its newest image satisfies `done` (5 s at most).
std::vector<std::byte> grab_until(const platform::GrabRect& rect,
                                  const std::function<bool(const std::vector<std::byte>&)>& done) {
  auto cells = std::make_shared<CaptureCells>();
  auto latest = std::make_shared<LatestFrame>(rect.width, rect.height);
  cells->is_active.store(true);
  testing::internal::CaptureStdout();
  std::thread grabber(run_frame_grabber, GrabberJob{cells, latest, rect, 20'000'000});
  std::vector<std::byte> frame(latest->size_bytes());
  for (int i = 0; i < 500; ++i) {
    std::this_thread::sleep_for(10ms);
    latest->copy_to(frame);
    if (done(frame)) break;
  }
  cells->is_active.store(false);
  grabber.join();
  testing::internal::GetCapturedStdout();
  return frame;
}

TEST_F(ExclusionOnDisplay, GrabberThreadLeavesTheMarkedWindowsOut) {
  open();
  set_capture_exclusion(bar_, true);
  EXPECT_EQ(capture_exclusion_outcome(), "Ok(())");
  auto frame = grab_until(rect_, [](const auto& f) { return rgb_at(f, 150, 190) == kGreen; });
  EXPECT_EQ(count(frame, kMagenta), 0u);
  EXPECT_EQ(rgb_at(frame, 70, 175), kRed);
  for (const auto& line : lines()) EXPECT_EQ(line.find("will show in recordings"), std::string::npos) << line;
}

TEST_F(ExclusionOnDisplay, DisplayWithoutCompositeKeepsTheWindowsAndSaysWhyOnce) {
  open({"-extension", "Composite"});
  set_capture_exclusion(bar_, true);
  EXPECT_EQ(capture_exclusion_outcome(), "Err(the display has no Composite extension)");
  auto exclusion = platform::open_window_exclusion(rect_);
  ASSERT_FALSE(exclusion);
  EXPECT_EQ(exclusion.error(), "the display has no Composite extension");
  // The recording goes on with the bar in it, as without the exclusion.
  for (int round = 0; round < 2; ++round) {
    auto frame = grab_until(rect_, [](const auto& f) { return rgb_at(f, 150, 190) == kMagenta; });
    EXPECT_EQ(rgb_at(frame, 150, 190), kMagenta);
  }
  size_t said = 0;
  for (const auto& line : lines())
    said += line == "[CaptureEngine] the recorder bar and the recording frame will show in recordings: the display "
                    "has no Composite extension";
  EXPECT_EQ(said, 1u);
}

}  // namespace
}  // namespace tavlet::capture
