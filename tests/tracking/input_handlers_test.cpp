#include <gtest/gtest.h>

#include "event_printing.h"

#include "base/events.h"
#include "tracking/input_handlers.h"
#include "tracking/tracker_thread.h"

namespace tavlet::tracking {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kStart = 1000 * kMs;

using platform::InputKind;
using platform::InputRecord;

InputRecord pointer(InputKind kind, int32_t x, int32_t y, platform::MouseButton button = platform::MouseButton::None,
                    int32_t wheel = 0) {
  InputRecord r;
  r.kind = kind;
  r.position = {x, y};
  r.button = button;
  r.wheel_delta = wheel;
  return r;
}

InputRecord key(InputKind kind, uint32_t vk, platform::HeldModifiers mods = {}) {
  InputRecord r;
  r.kind = kind;
  r.vk_code = vk;
  r.modifiers = mods;
  return r;
}

struct Recording : testing::Test {
  Recording() : state({1920, 1080}, 1) { state.begin(kStart, kStart); }
  InputTrackerState state;
};

TEST_F(Recording, MouseEventsFollowTheTable) {
  using platform::MouseButton;
  on_pointer_input(state, pointer(InputKind::PointerMove, 960, 540), kStart + 10 * kMs);
  on_pointer_input(state, pointer(InputKind::PointerMove, 960, 540), kStart + 11 * kMs);  // same point
  on_pointer_input(state, pointer(InputKind::ButtonDown, 960, 540, MouseButton::Left), kStart + 12 * kMs);
  on_pointer_input(state, pointer(InputKind::ButtonUp, 960, 540, MouseButton::Left), kStart + 13 * kMs);
  on_pointer_input(state, pointer(InputKind::ButtonDown, 0, 0, MouseButton::Right), kStart + 14 * kMs);
  on_pointer_input(state, pointer(InputKind::ButtonUp, 3000, 0, MouseButton::Middle), kStart + 15 * kMs);
  const std::vector<InputEvent> expected = {
      {10, MouseMove{960, 540, 0.5f, 0.5f, "arrow"}},
      {12, Click{"left", "press", 960, 540, 0.5f, 0.5f, true, 1.6f, "arrow"}},
      {13, Click{"left", "release", 960, 540, 0.5f, 0.5f, std::nullopt, std::nullopt, "arrow"}},
      {14, Click{"right", "press", 0, 0, 0.0f, 0.0f, std::nullopt, std::nullopt, "arrow"}},
      {15, Click{"middle", "release", 3000, 0, 1.0f, 0.0f, std::nullopt, std::nullopt, "arrow"}},
  };
  EXPECT_EQ(state.events(), expected);
}

TEST_F(Recording, WheelNotchesAreThrottledTo40Ms) {
  const uint64_t notches_ms[] = {30, 100, 130, 141, 181, 182};
  for (uint64_t at : notches_ms) {
    on_pointer_input(state, pointer(InputKind::Wheel, 5, 6, {}, -120), kStart + at * kMs);
  }
  std::vector<uint64_t> kept;
  for (const auto& e : state.events()) kept.push_back(e.timestamp_ms);
  EXPECT_EQ(kept, (std::vector<uint64_t>{100, 141, 182}));
  EXPECT_EQ(std::get<Scroll>(state.events().front().event_type), (Scroll{-120, 5, 6}));
}

TEST_F(Recording, NothingIsRecordedWhilePausedOrStopped) {
  state.pause(kStart);
  on_pointer_input(state, pointer(InputKind::PointerMove, 1, 1), kStart + kMs);
  on_key_input(state, key(InputKind::KeyDown, 65), kStart + kMs);
  state.end(kStart + 2 * kMs);
  on_pointer_input(state, pointer(InputKind::PointerMove, 2, 2), kStart + 3 * kMs);
  EXPECT_TRUE(state.events().empty());
}

TEST(KeyNames, NamesAndShortcuts) {
  const struct {
    uint32_t vk;
    platform::HeldModifiers held;
    const char* key;
    std::optional<std::string> shortcut;
  } cases[] = {
      {65, {}, "A", std::nullopt},
      {55, {}, "7", std::nullopt},
      {162, {.ctrl = true}, "Ctrl", std::nullopt},
      {160, {.ctrl = true}, "Shift", "Ctrl + Shift"},
      {68, {.cmd = true}, "D", "Cmd + D"},
      {84, {.ctrl = true, .alt = true}, "T", "Ctrl + Alt + T"},
      {116, {.shift = true}, "Key_116", "Shift + Key_116"},
      {83, {.ctrl = true, .shift = true, .alt = true, .cmd = true}, "S", "Ctrl + Shift + Alt + Cmd + S"},
      {92, {.cmd = true}, "Cmd", std::nullopt},
      {165, {}, "Alt", std::nullopt},
      {8, {}, "Backspace", std::nullopt},  {9, {}, "Tab", std::nullopt},     {13, {}, "Enter", std::nullopt},
      {27, {}, "Esc", std::nullopt},       {32, {}, "Space", std::nullopt},  {37, {}, "Left", std::nullopt},
      {40, {}, "Down", std::nullopt},      {46, {}, "Key_46", std::nullopt}, {0, {}, "Key_0", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vk);
    EXPECT_EQ(vk_key_name(c.vk), c.key);
    EXPECT_EQ(shortcut_text(c.held, c.key), c.shortcut);
  }
}

TEST(Debounce, AcceptsAgainOnly400MsAfterTheLastAcceptedPress) {
  Debounce debounce;
  const struct {
    uint64_t at_ms;
    bool accepted;
  } presses[] = {{1000, true}, {1300, false}, {1399, false}, {1400, true}, {1000, false}, {1900, true}};
  for (const auto& p : presses) {
    SCOPED_TRACE(p.at_ms);
    EXPECT_EQ(debounce.accept(p.at_ms * kMs), p.accepted);
  }
}

struct HotkeyCase {
  const char* name;
  std::vector<InputRecord> keys;
  bool paused;
  std::vector<std::string> emitted;
  std::vector<InputEvent> recorded;
};

TEST_F(Recording, HotkeysEmitAndSwallow) {
  std::vector<std::string> emitted;
  set_event_sink([&](std::string name, std::string payload) {
    EXPECT_EQ(payload, "null");
    emitted.push_back(std::move(name));
  });
  const platform::HeldModifiers ctrl{.ctrl = true};
  const platform::HeldModifiers ctrl_shift{.ctrl = true, .shift = true};
  // One pair of debounce slots for the table, as in the process: cases are a second apart.
  HotkeySlots slots;
  const HotkeyCase cases[] = {
      {"ctrl+esc", {key(InputKind::KeyDown, 27, ctrl), key(InputKind::KeyUp, 27, ctrl)}, false,
       {"stop-recording-requested"}, {{0, KeyPress{"Esc", "Ctrl + Esc", "up"}}}},
      {"esc alone", {key(InputKind::KeyDown, 27)}, false, {}, {{0, KeyPress{"Esc", std::nullopt, "down"}}}},
      {"ctrl+shift+s", {key(InputKind::KeyDown, 83, ctrl_shift)}, false, {"stop-recording-requested"},
       {{0, KeyPress{"S", "Ctrl + Shift + S", "down"}}}},
      {"ctrl+s", {key(InputKind::KeyDown, 83, ctrl)}, false, {}, {{0, KeyPress{"S", "Ctrl + S", "down"}}}},
      {"f9 twice", {key(InputKind::KeyDown, 120), key(InputKind::KeyDown, 120)}, false, {"toggle-pause-requested"},
       {{0, KeyPress{"Key_120", std::nullopt, "down"}}, {0, KeyPress{"Key_120", std::nullopt, "down"}}}},
      {"f9 paused", {key(InputKind::KeyDown, 120)}, true, {"toggle-pause-requested"}, {}},
      {"f10", {key(InputKind::KeyDown, 121), key(InputKind::KeyDown, 121), key(InputKind::KeyUp, 121)}, false,
       {"stop-recording-requested"}, {{0, KeyPress{"Key_121", std::nullopt, "up"}}}},
      {"ctrl+esc paused", {key(InputKind::KeyDown, 27, ctrl)}, true, {"stop-recording-requested"}, {}},
  };
  uint64_t now_ns = kStart;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    now_ns += 1000 * kMs;
    state.begin(now_ns, now_ns);
    if (c.paused) state.pause(now_ns);
    emitted.clear();
    for (const auto& k : c.keys) on_key_input(state, k, now_ns, slots);
    EXPECT_EQ(emitted, c.emitted);
    EXPECT_EQ(state.events(), c.recorded);
  }
  state.end(now_ns);
  emitted.clear();
  on_key_input(state, key(InputKind::KeyDown, 121), now_ns + 1000 * kMs, slots);
  EXPECT_TRUE(emitted.empty()) << "no hotkey without a recording";
  set_event_sink(nullptr);
}

TEST(DropRepeatedMoves, KeepsOnlyPositionChanges) {
  auto move = [](uint64_t t, int32_t x, int32_t y) { return InputEvent{t, MouseMove{x, y, 0.1f, 0.2f, "arrow"}}; };
  const InputEvent click{3, Click{"left", "press", 10, 10, 0, 0, true, 1.6f, "arrow"}};
  const std::vector<InputEvent> input = {move(1, 10, 10), move(2, 10, 10), click, move(4, 10, 10),
                                         move(5, 11, 10), move(6, 10, 10), move(7, 10, 10)};
  const std::vector<InputEvent> expected = {move(1, 10, 10), click, move(5, 11, 10), move(6, 10, 10)};
  EXPECT_EQ(drop_repeated_moves(input), expected);
  EXPECT_TRUE(drop_repeated_moves({}).empty());
}

}  // namespace
}  // namespace tavlet::tracking
