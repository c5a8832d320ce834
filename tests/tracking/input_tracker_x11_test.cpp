// The tracker against a real X server: input injected with xdotool through
// XTest, observed through XInput2 raw events.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "event_printing.h"

#include "base/events.h"
#include "tracking/input_tracker.h"
#include "tracking/tracker_thread.h"
#include "tracking/tracking_file.h"
#include "platform/child_process.h"
#include "platform/clock.h"

namespace tavlet::tracking {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void xdotool(std::vector<std::string> args) {
  auto run = platform::run_to_completion({.program = "xdotool", .args = std::move(args)}, 5000ms);
  ASSERT_TRUE(run.has_value()) << run.error();
  ASSERT_TRUE(run->status.success()) << run->stderr_text;
}

// Collects the events sent to the pages.
class EventLog {
 public:
  EventLog() {
    set_event_sink([this](std::string name, std::string) {
      std::lock_guard lock(mutex_);
      names_.push_back(std::move(name));
    });
  }
  ~EventLog() { set_event_sink(nullptr); }
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
};

template <class T>
std::vector<T> of_type(const std::vector<InputEvent>& events) {
  std::vector<T> out;
  for (const auto& e : events) {
    if (const auto* v = std::get_if<T>(&e.event_type)) out.push_back(*v);
  }
  return out;
}

class InputTrackerX11 : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (DISPLAY is not set)";
    dir_ = fs::temp_directory_path() / fmt::format("tavlet_hooks_{}", platform::qpc_now_ns());
    fs::create_directories(dir_);
    file_ = dir_ / "tracking_events.json";
    xdotool({"mousemove", "100", "200"});
  }
  void TearDown() override {
    tracker_.stop();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void start() {
    tracker_.set_capture_region("display_0");
    started_ns_ = platform::qpc_now_ns();
    ASSERT_TRUE(tracker_.start(file_.string(), started_ns_).has_value());
    std::this_thread::sleep_for(150ms);  // connected and past the wheel throttle's first 40 ms
  }

  // Stops and returns the events as the file holds them.
  std::vector<InputEvent> stop_and_read() {
    std::this_thread::sleep_for(100ms);
    tracker_.stop();
    std::ifstream in(file_, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto events = read_tracking_events(text);
    EXPECT_TRUE(events.has_value()) << text;
    return events.value_or(std::vector<InputEvent>{});
  }

  fs::path dir_;
  fs::path file_;
  uint64_t started_ns_ = 0;
  InputTracker tracker_{{1920, 1080}, [](std::string_view) { return platform::MonitorRect{0, 0, 1000, 1000}; }};
};

TEST_F(InputTrackerX11, ARestingPointerGivesOneMoveAndAPrivateCompleteFile) {
  start();
  std::this_thread::sleep_for(200ms);
  const auto events = stop_and_read();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<MouseMove>(events[0].event_type), (MouseMove{100, 200, 0.1f, 0.2f, "arrow"}));
  EXPECT_GE(events[0].timestamp_ms, 33u);
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_GE(tracker_.events().size(), 3u) << "samples are kept in memory; repeats are dropped only in the file";
}

TEST_F(InputTrackerX11, RelativeMoveAndClicksWithPausedTimeLeftOut) {
  start();
  xdotool({"mousemove_relative", "--", "50", "-20"});
  xdotool({"click", "1"});
  std::this_thread::sleep_for(100ms);
  tracker_.pause();
  xdotool({"click", "3"});  // not recorded
  std::this_thread::sleep_for(400ms);
  tracker_.resume();
  const auto before_ms = tracker_.state().event_timestamp_ms(platform::qpc_now_ns());
  xdotool({"click", "3"});
  const uint64_t wall_ms = (platform::qpc_now_ns() - started_ns_) / 1'000'000;
  const auto events = stop_and_read();

  const auto moves = of_type<MouseMove>(events);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), (MouseMove{150, 180, 0.15f, 0.18f, "arrow"}));
  const auto clicks = of_type<Click>(events);
  ASSERT_EQ(clicks.size(), 4u);
  EXPECT_EQ(clicks[0], (Click{"left", "press", 150, 180, 0.15f, 0.18f, true, 1.6f, "arrow"}));
  EXPECT_EQ(clicks[1], (Click{"left", "release", 150, 180, 0.15f, 0.18f, std::nullopt, std::nullopt, "arrow"}));
  EXPECT_EQ(clicks[2].button, "right");
  EXPECT_FALSE(clicks[2].zoom_trigger.has_value());
  // The right press after the pause is stamped without the 400 ms paused.
  const InputEvent& right_press = *std::find_if(events.begin(), events.end(), [](const InputEvent& e) {
    const auto* c = std::get_if<Click>(&e.event_type);
    return c != nullptr && c->button == "right";
  });
  EXPECT_GE(right_press.timestamp_ms, before_ms);
  EXPECT_LE(right_press.timestamp_ms + 400, wall_ms);
  EXPECT_GT(tracker_.state().total_paused_ns.load(), 390'000'000u);
}

TEST_F(InputTrackerX11, WheelNotchesObeyTheThrottle) {
  start();
  xdotool({"click", "--repeat", "3", "--delay", "5", "5"});  // within 40 ms: normally one notch
  std::this_thread::sleep_for(100ms);
  xdotool({"click", "4"});
  const auto events = stop_and_read();
  std::vector<const InputEvent*> scrolls;
  for (const auto& e : events) {
    if (std::holds_alternative<Scroll>(e.event_type)) scrolls.push_back(&e);
  }
  // How many of the burst count depends on scheduling; the spacing never does.
  ASSERT_GE(scrolls.size(), 2u);
  ASSERT_LE(scrolls.size(), 4u);
  EXPECT_EQ(std::get<Scroll>(scrolls.front()->event_type), (Scroll{-120, 100, 200}));
  EXPECT_EQ(std::get<Scroll>(scrolls.back()->event_type), (Scroll{120, 100, 200}));
  for (size_t i = 1; i < scrolls.size(); ++i) EXPECT_GT(scrolls[i]->timestamp_ms - scrolls[i - 1]->timestamp_ms, 40u);
}

TEST_F(InputTrackerX11, HotkeysEmitTheirEvents) {
  EventLog log;
  start();
  xdotool({"key", "ctrl+shift+s"});
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(log.names(), std::vector<std::string>{"stop-recording-requested"});
  xdotool({"key", "--delay", "100", "F9", "F9"});  // the second within 400 ms
  std::this_thread::sleep_for(500ms);
  tracker_.pause();
  xdotool({"key", "F9"});  // works while paused, recorded not
  const auto events = stop_and_read();
  EXPECT_EQ(log.names(), (std::vector<std::string>{"stop-recording-requested", "toggle-pause-requested",
                                                   "toggle-pause-requested"}));
  const auto keys = of_type<KeyPress>(events);
  EXPECT_NE(std::find(keys.begin(), keys.end(), KeyPress{"S", "Ctrl + Shift + S", "down"}), keys.end());
  EXPECT_EQ(std::count(keys.begin(), keys.end(), KeyPress{"Key_120", std::nullopt, "down"}), 2);
}

// A window of another client that reports the keys it receives.
class KeyWatcher {
 public:
  KeyWatcher() {
    auto child = platform::ChildProcess::spawn(
        {.program = "xev", .args = {"-event", "keyboard", "-name", "tavlet_key_watcher"},
         .stdout_mode = platform::StdioMode::Pipe});
    if (child) child_.emplace(std::move(*child));
  }
  bool focus() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      auto run = platform::run_to_completion(
          {.program = "xdotool", .args = {"search", "--name", "tavlet_key_watcher", "windowfocus", "--sync"},
           .stdout_mode = platform::StdioMode::Pipe},
          2000ms);
      if (run && run->status.success()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  std::string finish() {
    if (!child_) return {};
    child_->kill(15);
    auto out = child_->read_all();
    return out ? out->stdout_text : std::string{};
  }

 private:
  std::optional<platform::ChildProcess> child_;
};

TEST_F(InputTrackerX11, StopKeysReachNoOtherWindowWhileRecording) {
  EventLog log;
  KeyWatcher watcher;
  ASSERT_TRUE(watcher.focus());
  start();
  xdotool({"key", "F10", "ctrl+Escape", "a"});
  const auto events = stop_and_read();
  xdotool({"key", "F11"});  // after the stop the desktop gets every key again
  std::this_thread::sleep_for(100ms);
  const std::string seen = watcher.finish();
  EXPECT_EQ(seen.find("(keysym 0xffc7, F10)"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("(keysym 0xff1b, Escape)"), std::string::npos) << seen;
  EXPECT_NE(seen.find("(keysym 0x61, a)"), std::string::npos) << seen;
  EXPECT_NE(seen.find("(keysym 0xffc8, F11)"), std::string::npos) << seen;
  EXPECT_EQ(log.names(), (std::vector<std::string>{"stop-recording-requested", "stop-recording-requested"}));
  const auto keys = of_type<KeyPress>(events);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), KeyPress{"Key_121", std::nullopt, "down"}), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), KeyPress{"Key_121", std::nullopt, "up"}), 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), KeyPress{"Esc", "Ctrl + Esc", "down"}), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), KeyPress{"A", std::nullopt, "down"}), 1) << testing::PrintToString(keys);
}

TEST_F(InputTrackerX11, MissingFolderStopsPromptlyWithoutAFile) {
  const fs::path missing = dir_ / "gone" / "tracking_events.json";
  ASSERT_TRUE(tracker_.start(missing.string(), platform::qpc_now_ns()).has_value());
  std::this_thread::sleep_for(100ms);
  const auto began = std::chrono::steady_clock::now();
  tracker_.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 1000ms);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 0) << "no temporary file left";
  tracker_.stop();  // a second stop is harmless
}

TEST_F(InputTrackerX11, StartingAgainWritesTheFirstSessionFirst) {
  start();
  const fs::path second = dir_ / "second.json";
  ASSERT_TRUE(tracker_.start(second.string(), platform::qpc_now_ns()).has_value());
  EXPECT_TRUE(fs::exists(file_));
  std::this_thread::sleep_for(100ms);
  tracker_.stop();
  EXPECT_TRUE(fs::exists(second));
}

}  // namespace
}  // namespace tavlet::tracking

namespace tavlet::tracking {
namespace {

TEST(InputTrackerDisplays, RegionComesFromTheNamedMonitor) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (DISPLAY is not set)";
  InputTracker tracker;
  for (const char* id : {"display_0", "display_7", "window_active"}) {
    SCOPED_TRACE(id);
    tracker.set_capture_region(id);
    const auto region = tracker.state().capture_region();
    EXPECT_EQ(region.left, 0);
    EXPECT_EQ(region.right, 1920);
    EXPECT_EQ(region.bottom, 1080);
  }
}

}  // namespace
}  // namespace tavlet::tracking
