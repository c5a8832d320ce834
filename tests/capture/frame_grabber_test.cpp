// The back-end chain: the damage back-end first, the plain one when the server
// lacks shared memory, the grabber thread publishing new images, and when it
// grabs while recording.
#include "capture/frame_grabber.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "capture/capture_services.h"
#include "capture_test_support.h"

namespace tavlet::capture {
namespace {

using namespace std::chrono_literals;

class GrabChain : public ::testing::Test {
 protected:
  void start_server(std::vector<std::string> extra_args) {
    display_.emplace("320x240x24", std::move(extra_args));
    if (!display_->ready()) GTEST_SKIP() << "needs Xvfb: " << display_->error();
    CaptureServices services;
    services.app_log = [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
    set_capture_services(std::move(services));
  }
  void TearDown() override { set_capture_services({}); }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  std::optional<PrivateDisplay> display_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  const platform::GrabRect rect_{0, 0, 320, 240};
};

TEST(GrabSchedule, NextGrabServesTheFirstSlotStillWaitedFor) {
  constexpr uint64_t ms = 1'000'000;
  constexpr uint64_t interval = 100 * ms;  // freshness window 50 ms either side of a deadline
  constexpr uint64_t lead = 5 * ms;
  constexpr uint64_t base = 1'000 * ms;    // slot j's deadline: 1000 + 100 j ms
  struct Case {
    const char* name;
    uint64_t last_grab_ms;  // 0: none
    uint64_t now_ms;
    uint64_t expected_ms;
  };
  const Case cases[] = {
      {"slot 3 grabbed on time: slot 4 next", 1'295, 1'297, 1'395},
      {"slot 3's grab began late, inside its window: slot 4 next", 1'302, 1'320, 1'395},
      // The writer of slot 4 waits until 1450: a grab at once still serves it.
      {"slot 3's grab stalled past slot 4's lead: grab at once", 1'296, 1'430, 1'430},
      {"stalled past slot 4's window too: slot 5 next", 1'296, 1'460, 1'495},
      {"standby image recent at the start: slot 0 served", 990, 1'001, 1'095},
      {"standby image too old at the start: grab at once", 940, 1'001, 1'001},
      {"no grab yet", 0, 1'001, 1'001},
      // Resumed from a pause: base is 1000 ms later, the last grab long gone.
      {"after a pause: the next slot of recorded time", 1'395, 2'452 - 1'000, 1'495},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(next_recording_grab_ns(interval, lead, base, c.last_grab_ms * ms, c.now_ms * ms), c.expected_ms * ms);
  }
}

TEST(LatestFrameFreshness, WriterWaitsForTheGrabOfItsSlotThenGivesUp) {
  LatestFrame latest(2, 1);
  std::vector<std::byte> image(latest.size_bytes(), std::byte{7});
  latest.publish_swap(image, 100);
  const auto first_byte = [](std::byte& out) { return [&out](std::span<const std::byte> b) { out = b[0]; }; };
  std::byte seen{};
  // Already fresh: no wait.
  EXPECT_TRUE(latest.read_fresh(100, 0ns, first_byte(seen)));
  EXPECT_EQ(seen, std::byte{7});
  // Nothing newer comes: the wait ends with the older image.
  EXPECT_FALSE(latest.read_fresh(200, 20ms, first_byte(seen)));
  EXPECT_EQ(seen, std::byte{7});
  // A grab begun at 200 finishes while the writer waits: it gets that image.
  std::thread grab([&] {
    std::this_thread::sleep_for(10ms);
    std::vector<std::byte> next(latest.size_bytes(), std::byte{9});
    latest.publish_swap(next, 200);
  });
  EXPECT_TRUE(latest.read_fresh(200, 10s, first_byte(seen)));
  EXPECT_EQ(seen, std::byte{9});
  grab.join();
  // An unchanged screen confirms the held image for a later instant.
  latest.confirm(300);
  EXPECT_TRUE(latest.read_fresh(300, 0ns, first_byte(seen)));
  EXPECT_EQ(latest.taken_ns(), 300u);
}

TEST_F(GrabChain, SharedMemoryBackEndComesFirst) {
  start_server({});
  testing::internal::CaptureStdout();
  auto grabber = open_grab_chain(rect_);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(grabber, nullptr);
  EXPECT_EQ(out, "[CaptureEngine] X11 shared-memory capture (XShm) session initialized successfully.\n");
  EXPECT_EQ(lines(), std::vector<std::string>{"[CaptureEngine] X11 shared-memory capture (XShm) session initialized."});
}

TEST_F(GrabChain, ServerWithoutSharedMemoryFallsBackQuietly) {
  start_server({"-extension", "MIT-SHM"});
  testing::internal::CaptureStdout();
  auto grabber = open_grab_chain(rect_);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(grabber, nullptr);
  // The expected failure is a log line only; standard output names the back-end in use.
  EXPECT_EQ(out, "[CaptureEngine] X11 GetImage capture (XGetImage) session initialized successfully.\n");
  auto log = lines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "[CaptureEngine] XShm unavailable (the MIT-SHM extension is not available), using XGetImage");
  std::vector<std::byte> frame(320 * 240 * 4);
  EXPECT_EQ(grabber->grab(frame, 10ms).status, platform::GrabStatus::NewImage);
}

TEST_F(GrabChain, GrabberThreadPublishesUntilDeactivated) {
  start_server({});
  auto cells = std::make_shared<CaptureCells>();
  auto latest = std::make_shared<LatestFrame>(320, 240);
  ASSERT_TRUE(run_tool("xsetroot", {"-solid", "#00ff00"}).status.success());
  cells->is_active.store(true);
  testing::internal::CaptureStdout();
  std::thread grabber(run_frame_grabber, GrabberJob{cells, latest, rect_, 50'000'000});
  std::vector<std::byte> frame(latest->size_bytes());
  for (int i = 0; i < 200 && frame[1] != std::byte{255}; ++i) {
    std::this_thread::sleep_for(10ms);
    latest->copy_to(frame);
  }
  cells->is_active.store(false);
  grabber.join();
  testing::internal::GetCapturedStdout();
  // Green in BGRA: 0, 255, 0.
  EXPECT_EQ(frame[0], std::byte{0});
  EXPECT_EQ(frame[1], std::byte{255});
  EXPECT_EQ(frame[2], std::byte{0});
}

}  // namespace
}  // namespace tavlet::capture
