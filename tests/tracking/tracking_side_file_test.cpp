// The side file that keeps a recording's input events while it runs: its
// lines read back (a torn last line skipped), an opening makes the tracking
// file from it, and a tracker process killed mid-recording leaves one behind.
#include "tracking/tracking_side_file.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "event_printing.h"

#include "tracking/input_tracker.h"
#include "tracking/tracking_file.h"
#include "platform/clock.h"

namespace tavlet::tracking {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TrackingSideFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / fmt::format("tavlet_side_{}_{}", ::getpid(), platform::qpc_now_ns());
    fs::create_directories(dir_);
    file_ = dir_ / "tracking_events.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(TrackingSideFileTest, LinesReadBackAndAnOpeningMakesTheTrackingFile) {
  const std::vector<InputEvent> first = {
      {40, MouseMove{10, 20, 0.1f, 0.2f, "arrow"}},
      {73, MouseMove{10, 20, 0.1f, 0.2f, "arrow"}},  // repeated: left out of the tracking file
      {80, KeyPress{"Ctrl + \"\\n\"", std::string("Ctrl+N"), "down"}},
  };
  const std::vector<InputEvent> second = {{1333, Click{"left", "press", 960, 540, 0.5f, 0.5f, true, 1.6f, "arrow"}}};
  const fs::path side = tracking_side_file(file_);
  EXPECT_EQ(side, dir_ / "tracking_events.partial.jsonl");
  {
    auto writer = TrackingSideFile::create(side);
    ASSERT_TRUE(writer) << writer.error();
    EXPECT_EQ(fs::status(side).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writer->append(first));
    ASSERT_TRUE(writer->append(second));
  }
  // A write cut short by the kill.
  std::ofstream(side, std::ios::app) << R"([  {    "timestamp_ms": 2000,    "event_t)";

  std::vector<InputEvent> all = first;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_EQ(read_tracking_side_file(side), all);

  ASSERT_TRUE(recover_tracking_file(file_));
  const std::vector<InputEvent> kept = {first[0], first[2], second[0]};
  EXPECT_EQ(read_text(file_), write_tracking_events(kept));
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(side));
  EXPECT_FALSE(recover_tracking_file(file_)) << "nothing left to recover";
}

TEST_F(TrackingSideFileTest, AnOpeningLeavesAWrittenTrackingFileAlone) {
  ASSERT_TRUE(save_tracking_file(file_, {}));
  {
    auto writer = TrackingSideFile::create(tracking_side_file(file_));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->append(std::vector<InputEvent>{{5, KeyPress{"A", std::nullopt, "down"}}}));
  }
  EXPECT_FALSE(recover_tracking_file(file_));
  EXPECT_EQ(read_text(file_), "[]");
}

// The real thing: a process tracking input is killed with SIGKILL; the side
// file holds what it saw up to about a second before, and the opening makes a
// readable tracking file of it.
TEST_F(TrackingSideFileTest, AKilledRecordingLeavesItsEvents) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (DISPLAY is not set)";
  // A fresh process (this test program running only the tracking below), so
  // no lock held by another thread of this one is inherited.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    ::setenv("TAVLET_TRACKING_FILE", file_.c_str(), 1);
    ::execl("/proc/self/exe", "tracking_tests", "--gtest_filter=TrackingProcess.DISABLED_TracksUntilKilled",
            "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(2500ms);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the tracker process ended by itself: " << status;

  EXPECT_FALSE(fs::exists(file_));
  const std::vector<InputEvent> seen = read_tracking_side_file(tracking_side_file(file_));
  // The cursor is sampled every 33 ms and saved every second: at least one
  // second's worth, generously counted for a loaded machine.
  EXPECT_GE(seen.size(), 5u);
  ASSERT_TRUE(recover_tracking_file(file_));
  auto events = read_tracking_events(read_text(file_));
  ASSERT_TRUE(events) << events.error();
  EXPECT_FALSE(events->empty());
}

// The tracking process of the test above; does nothing on its own.
TEST(TrackingProcess, DISABLED_TracksUntilKilled) {
  const char* file = std::getenv("TAVLET_TRACKING_FILE");
  if (file == nullptr) GTEST_SKIP() << "run by AKilledRecordingLeavesItsEvents";
  InputTracker tracker{{1920, 1080}, [](std::string_view) { return platform::MonitorRect{0, 0, 1000, 1000}; }};
  ASSERT_TRUE(tracker.start(file, platform::qpc_now_ns()));
  for (;;) std::this_thread::sleep_for(1s);
}

}  // namespace
}  // namespace tavlet::tracking
