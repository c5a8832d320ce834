/*
 * Checks the tray's pure parts: the 32x32 RGBA icon drawn in memory, the tooltip for the recording
 * timer, the fixed menu items, and how menu and icon events are routed to a TrayActions set of
 * callbacks. FakeRecorder supplies those callbacks and keeps a paused flag, the way the capture
 * engine does. That lets the tests follow the pause item as it toggles, and check that empty
 * callbacks and unknown ids lead to no call.
 */
#include "app/tray_model.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tavlet::app {
namespace {

struct Pixel {
  uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};

// rgba is row-major with four bytes per pixel, so (15, 15) starts at byte (15 × 32 + 15) × 4 =
// 1980. y is widened to size_t before the multiply.
Pixel pixel_at(const TrayIconImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width_px + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(TrayIcon, PixelTable) {
  const TrayIconImage image = draw_tray_icon();
  ASSERT_EQ(image.width_px, 32u);
  ASSERT_EQ(image.height_px, 32u);
  // 4096 bytes are 32 × 32 pixels of four channels each.
  ASSERT_EQ(image.rgba.size(), 4096u);

  struct Case {
    uint32_t x, y;
    Pixel expected;
  };
  // Moving up column 15 from the centre, alpha falls 255, 189, 62, 0 across the edge, and the four
  // corners are empty.
  const std::array<Case, 9> cases{{
      {15, 15, {239, 68, 68, 255}},
      {15, 5, {239, 68, 68, 189}},
      {15, 4, {239, 68, 68, 62}},
      {15, 3, {0, 0, 0, 0}},
      {0, 0, {0, 0, 0, 0}},
      {31, 0, {0, 0, 0, 0}},
      {0, 31, {0, 0, 0, 0}},
      {31, 31, {0, 0, 0, 0}},
      {5, 15, {239, 68, 68, 189}},  // the ring is symmetric
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(pixel_at(image, c.x, c.y), c.expected);
  }
}

TEST(TrayIcon, OpaqueDiscAndSoftEdgeCounts) {
  const TrayIconImage image = draw_tray_icon();
  int opaque = 0, partial = 0, transparent = 0;
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const Pixel p = pixel_at(image, x, y);
      if (p.a == 255) {
        ++opaque;
      } else if (p.a > 0) {
        ++partial;
      } else {
        ++transparent;
        EXPECT_EQ(p, (Pixel{0, 0, 0, 0})) << x << "," << y;  // transparent black, nothing left over
      }
      // Partial pixels keep the full colour and lower only alpha, so the colour channels are not
      // premultiplied by alpha.
      if (p.a > 0) EXPECT_EQ(p, (Pixel{239, 68, 68, p.a})) << x << "," << y;
    }
  }
  EXPECT_EQ(opaque, 316);
  EXPECT_EQ(partial, 132);
  // That leaves 1024 − 316 − 132 = 576 fully transparent pixels.
  EXPECT_EQ(transparent, 1024 - 316 - 132);
}

TEST(TrayTooltip, MinutesAreNotFoldedIntoHours) {
  struct Case {
    uint64_t secs;
    const char* clock;
  };
  // Minutes are secs / 60 and seconds are secs % 60, each with at least two digits. 3725 gives 62
  // and 5, so "62:05", and 359999 gives "5999:59".
  const std::array<Case, 6> cases{{
      {0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {3725, "62:05"}, {6000, "100:00"}, {359999, "5999:59"},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secs);
    EXPECT_EQ(tray_timer_tooltip(c.secs), std::string("🔴 Tavlet [") + c.clock + "] • F9: Pause • F10: Stop & Save");
  }
}

TEST(TrayMenu, ItemsInOrder) {
  ASSERT_EQ(kTrayMenuItems.size(), 3u);
  EXPECT_EQ(kTrayMenuItems[0].id, "stop");
  EXPECT_EQ(kTrayMenuItems[0].label, "⏹ Stop & Save (F10)");
  EXPECT_EQ(kTrayMenuItems[1].id, "pause");
  EXPECT_EQ(kTrayMenuItems[1].label, "⏸ Pause / Resume (F9)");
  EXPECT_EQ(kTrayMenuItems[2].id, "show");
  EXPECT_EQ(kTrayMenuItems[2].label, "Open Tavlet");
  EXPECT_EQ(kInitialTrayTooltip, "🔴 Tavlet • [F9] Pause • [F10] Stop & Save");
}

// Fake recording bodies that keep a paused flag the way the capture engine does.
class FakeRecorder {
 public:
  // The callbacks capture this, so the recorder must outlive the TrayActions it returns. stop also
  // clears the paused flag.
  TrayActions actions() {
    TrayActions a;
    a.is_paused = [this] { return paused; };
    a.pause = [this] { calls.push_back("pause"); paused = true; };
    a.resume = [this] { calls.push_back("resume"); paused = false; };
    a.stop = [this] { calls.push_back("stop"); paused = false; };
    a.show_main = [this] { calls.push_back("show"); };
    return a;
  }
  bool paused = false;
  std::vector<std::string> calls;
};

TEST(TrayMenu, HandlerTable) {
  struct Case {
    const char* name;
    bool paused_before;
    std::vector<std::string_view> items;
    std::vector<std::string> calls;
  };
  // The pause item asks is_paused before each event, so three clicks go pause, resume, pause. Ids
  // must match exactly: "Stop" and "show_main" reach nothing.
  const std::vector<Case> cases{
      {"pause when running", false, {"pause"}, {"pause"}},
      {"resume when paused", true, {"pause"}, {"resume"}},
      {"pause toggles", false, {"pause", "pause", "pause"}, {"pause", "resume", "pause"}},
      {"stop", false, {"stop"}, {"stop"}},
      {"stop while paused", true, {"stop"}, {"stop"}},
      {"show", false, {"show"}, {"show"}},
      {"unknown ids do nothing", false, {"quit", "", "Stop", "show_main"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRecorder recorder;
    recorder.paused = c.paused_before;
    const TrayActions actions = recorder.actions();
    for (std::string_view item : c.items) on_tray_menu_event(actions, item);
    EXPECT_EQ(recorder.calls, c.calls);
  }
}

TEST(TrayMenu, MissingActionsAreSkipped) {
  TrayActions none;
  // With every action empty, each menu item and a left click must pass without calling anything.
  for (const TrayMenuItem& item : kTrayMenuItems) on_tray_menu_event(none, item.id);
  on_tray_icon_event(none, TrayIconEvent::kLeftClick);

  // Without a paused flag the pause item pauses.
  std::vector<std::string> calls;
  TrayActions only_bodies;
  only_bodies.pause = [&] { calls.push_back("pause"); };
  only_bodies.resume = [&] { calls.push_back("resume"); };
  on_tray_menu_event(only_bodies, "pause");
  EXPECT_EQ(calls, std::vector<std::string>{"pause"});
}

TEST(TrayIconClicks, OnlyLeftClickShowsMain) {
  struct Case {
    TrayIconEvent event;
    bool shows;
  };
  // Only kLeftClick reaches show_main; a double click does not.
  const std::array<Case, 5> cases{{
      {TrayIconEvent::kLeftClick, true},
      {TrayIconEvent::kRightClick, false},
      {TrayIconEvent::kMiddleClick, false},
      {TrayIconEvent::kDoubleClick, false},
      {TrayIconEvent::kOther, false},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.event));
    FakeRecorder recorder;
    on_tray_icon_event(recorder.actions(), c.event);
    EXPECT_EQ(recorder.calls, c.shows ? std::vector<std::string>{"show"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tavlet::app
