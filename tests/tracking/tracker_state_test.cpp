#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tracking/tracker_state.h"

namespace tavlet::tracking {
namespace {

constexpr uint64_t kMs = 1'000'000;

TEST(TrackerState, PositionRatiosAreClampedToTheRegion) {
  const struct {
    platform::MonitorRect region;
    int32_t x, y;
    float x_ratio, y_ratio;
  } cases[] = {
      {{0, 0, 1920, 1080}, 960, 540, 0.5f, 0.5f},
      {{1920, 0, 3840, 1080}, 2880, 540, 0.5f, 0.5f},
      {{1920, 0, 3840, 1080}, 100, -20, 0.0f, 0.0f},       // another monitor, left and above
      {{0, 0, 1920, 1080}, 5000, 1080, 1.0f, 1.0f},        // right of it; the bottom edge itself
      {{0, 0, 1920, 1080}, 1920, 0, 1.0f, 0.0f},
      {{100, 100, 100, 500}, 7, 300, 0.5f, 0.5f},          // zero width
      {{0, 500, 1000, 500}, 250, 9, 0.25f, 0.5f},          // zero height
      {{1000, 1000, 0, 0}, 1500, 1500, 0.5f, 0.5f},  // reversed corners: extent by absolute value
  };
  InputTrackerState state({1920, 1080}, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    state.set_capture_region(c.region);
    const auto [x_ratio, y_ratio] = state.position_ratios(c.x, c.y);
    EXPECT_FLOAT_EQ(x_ratio, c.x_ratio);
    EXPECT_FLOAT_EQ(y_ratio, c.y_ratio);
  }
}

TEST(TrackerState, PausedTimeIsLeftOutOfTimestamps) {
  // Each step: an action at a clock reading, then the timestamp at `ask_ns`.
  enum class Act { None, Pause, Resume, End };
  const struct {
    const char* name;
    uint64_t start_ns;
    std::vector<std::pair<Act, uint64_t>> acts;
    uint64_t ask_ns;
    uint64_t expected_ms;
    uint64_t expected_paused_ns;
  } cases[] = {
      {"plain", 1000 * kMs, {}, 3500 * kMs + 999'999, 2500, 0},
      {"clock before start", 1000 * kMs, {}, 999 * kMs, 0, 0},
      {"one pause", 1000 * kMs, {{Act::Pause, 2000 * kMs}, {Act::Resume, 3000 * kMs}}, 4000 * kMs, 2000, 1000 * kMs},
      {"second pause keeps the first start",
       1000 * kMs,
       {{Act::Pause, 2000 * kMs}, {Act::Pause, 3000 * kMs}, {Act::Resume, 5000 * kMs}},
       6000 * kMs,
       2000,
       3000 * kMs},
      {"resume without pause", 1000 * kMs, {{Act::Resume, 2000 * kMs}}, 3000 * kMs, 2000, 0},
      {"stop while paused counts the pause", 1000 * kMs, {{Act::Pause, 2000 * kMs}, {Act::End, 2500 * kMs}},
       2600 * kMs, 1100, 500 * kMs},
      {"pause longer than elapsed", 1000 * kMs, {{Act::Pause, 2000 * kMs}, {Act::Resume, 9000 * kMs}}, 5000 * kMs, 0,
       7000 * kMs},
      {"no start time counts from begin, pauses included",
       0,
       {{Act::Pause, 2000 * kMs}, {Act::Resume, 3000 * kMs}},
       4000 * kMs,
       3000,
       1000 * kMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputTrackerState state({1920, 1080}, 1);
    state.begin(c.start_ns, 1000 * kMs);
    for (const auto& [act, at] : c.acts) {
      if (act == Act::Pause) state.pause(at);
      if (act == Act::Resume) state.resume(at);
      if (act == Act::End) state.end(at);
    }
    EXPECT_EQ(state.event_timestamp_ms(c.ask_ns), c.expected_ms);
    EXPECT_EQ(state.total_paused_ns.load(), c.expected_paused_ns);
  }
}

TEST(TrackerState, AnEventAtTheResumeInstantIsNotStampedLate) {
  // The hook thread records as soon as it sees the pause flag clear; by then
  // the pause's length must already be left out of its timestamp. A watcher
  // spins on the flag while the command thread resumes, many times over.
  constexpr uint64_t kStart = 1000 * kMs, kPause = 2000 * kMs, kResume = 7000 * kMs;
  constexpr uint64_t kExpectedMs = 1000;  // 1 s recorded before the pause, none after
  InputTrackerState state({1920, 1080}, 1);
  int late = 0;
  for (int round = 0; round < 2000; ++round) {
    state.begin(kStart, kStart);
    state.pause(kPause);
    std::atomic<bool> watching{false};
    uint64_t stamped_ms = 0;
    std::thread hook([&] {
      watching = true;
      while (state.is_paused.load()) {
      }
      stamped_ms = state.event_timestamp_ms(kResume);
    });
    while (!watching.load()) {
    }
    state.resume(kResume);
    hook.join();
    if (stamped_ms != kExpectedMs) ++late;
  }
  EXPECT_EQ(late, 0);
}

TEST(TrackerState, BeginClearsTheLastRecording) {
  InputTrackerState state({1920, 1080}, 1);
  state.begin(5, 10);
  state.pause(20);
  state.append({1, Scroll{}});
  state.last_scroll_ms = 99;
  state.last_move = {3, 4};
  state.end(30);
  EXPECT_FALSE(state.is_recording);
  EXPECT_EQ(state.events().size(), 1u);  // kept until the next start
  state.begin(7, 40);
  EXPECT_TRUE(state.is_recording);
  EXPECT_FALSE(state.is_paused);
  EXPECT_EQ(state.total_paused_ns.load(), 0u);
  EXPECT_TRUE(state.events().empty());
  EXPECT_EQ(state.last_scroll_ms, 0u);
  EXPECT_EQ(state.last_move, (platform::ScreenPoint{3, 4}));
}

}  // namespace
}  // namespace tavlet::tracking
