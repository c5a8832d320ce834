// The recording hotkeys through the desktop's global-shortcuts portal on a
// real session bus: what is bound, the events a press gives, the session
// released with the binding, and a desktop without the portal.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/events.h"
#include "screen_cast/screen_cast_test_support.h"
#include "tracking/recording_shortcuts.h"

namespace tavlet::tracking {
namespace {

using namespace std::chrono_literals;
using platform::ShortcutsState;

// Generous: a busy CI machine answers a bus call in milliseconds, yet may stall.
constexpr auto kBound = 60s;

class RecordingShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_pipewire_env()) GTEST_SKIP() << "needs tests/support/with_pipewire_env";
    set_event_sink([this](std::string name, std::string) {
      {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(name));
      }
      arrived_.notify_all();
    });
  }
  void TearDown() override {
    set_event_sink(nullptr);
    portal_.set_behaviour("share");
    portal_.set_global_shortcuts(false);
  }

  // Waits for the `count`th event; the events so far.
  std::vector<std::string> wait_events(size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, kBound, [&] { return events_.size() >= count; });
    return events_;
  }

  FakePortal portal_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> events_;
};

TEST_F(RecordingShortcuts, PressesOfTheBoundShortcutsBecomeTheHotkeysEvents) {
  ASSERT_TRUE(portal_.set_global_shortcuts(true));
  auto binding = bind_recording_shortcuts();
  ASSERT_EQ(binding->wait_settled(kBound), ShortcutsState::Bound) << binding->reason();
  EXPECT_EQ(portal_.shortcut_sessions(), 1);

  const nlohmann::json bound = portal_.bound_shortcuts().back();
  ASSERT_EQ(bound.size(), 2u) << bound.dump();
  EXPECT_EQ(bound[0].value("id", ""), "toggle-pause");
  EXPECT_EQ(bound[0].value("preferred_trigger", ""), "F9");
  EXPECT_EQ(bound[1].value("id", ""), "stop");
  EXPECT_EQ(bound[1].value("preferred_trigger", ""), "F10");
  for (const auto& shortcut : bound) EXPECT_FALSE(shortcut.value("description", "").empty()) << shortcut.dump();

  const struct {
    const char* id;
    const char* event;
  } presses[] = {{"stop", "stop-recording-requested"},
                 {"toggle-pause", "toggle-pause-requested"},
                 {"unknown", nullptr},  // a shortcut not ours gives nothing
                 {"toggle-pause", "toggle-pause-requested"}};
  std::vector<std::string> expected;
  for (const auto& press : presses) {
    ASSERT_TRUE(portal_.activate_shortcut(press.id));
    if (press.event == nullptr) continue;
    expected.push_back(press.event);
    EXPECT_EQ(wait_events(expected.size()), expected) << press.id;
  }

  // Bound for the take only: the desktop's session ends with the binding.
  binding.reset();
  for (int i = 0; i < 1200 && portal_.shortcut_sessions() != 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(portal_.shortcut_sessions(), 0);
}

TEST_F(RecordingShortcuts, ADesktopWithoutThePortalLeavesThemUnboundAndSaysSo) {
  ASSERT_TRUE(portal_.set_global_shortcuts(false));
  const size_t binds_before = portal_.bound_shortcuts().size();
  auto binding = bind_recording_shortcuts();
  EXPECT_EQ(binding->wait_settled(kBound), ShortcutsState::NotAvailable);
  EXPECT_FALSE(binding->reason().empty());
  EXPECT_EQ(portal_.shortcut_sessions(), 0);
  EXPECT_EQ(portal_.bound_shortcuts().size(), binds_before);
}

TEST_F(RecordingShortcuts, ATakeEndingWhileTheDesktopStillAsksReleasesTheSession) {
  ASSERT_TRUE(portal_.set_global_shortcuts(true));
  ASSERT_TRUE(portal_.set_behaviour("silent"));  // the user never answers the desktop's dialog
  const size_t binds_before = portal_.bound_shortcuts().size();
  platform::ShortcutsOptions options;
  options.dialog_timeout = std::chrono::hours(1);  // the end of the take, not this bound, must end the wait
  auto binding = bind_recording_shortcuts(options);
  for (int i = 0; i < 1200 && portal_.bound_shortcuts().size() == binds_before; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(portal_.bound_shortcuts().size(), binds_before + 1);
  EXPECT_EQ(binding->state(), ShortcutsState::Binding);

  binding.reset();  // returns at once: the waiting thread is woken
  for (int i = 0; i < 1200 && portal_.shortcut_sessions() != 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(portal_.shortcut_sessions(), 0);
}

}  // namespace
}  // namespace tavlet::tracking
