// The back-end chain: the damage back-end first, the plain one when the server
// lacks shared memory, and the grabber thread publishing new images.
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
