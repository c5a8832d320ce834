// The queue between the frame writer and the encoder's input: its buffers
// exist before the first frame, frames leave in order whatever the write
// speed, and a failed write fails the next push.
#include "capture/frame_pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace tavlet::capture {
namespace {

using namespace std::chrono_literals;

struct Sink {
  std::mutex mutex;
  std::vector<int> firsts;  // first byte of each frame written
  std::atomic<int> closed{0};
  std::atomic<bool> slow{false};
};


TEST(FramePipe, PreparedBuffersServeEveryPush) {
  std::atomic<bool> hold{true};
  FramePipe pipe(
      [&](std::span<const std::byte>) {
        while (hold) std::this_thread::sleep_for(1ms);
        return ok();
      },
      [] {}, 1 << 16, 6);
  EXPECT_EQ(pipe.ready_buffers(), 0u);
  // The queue's six plus the one being written, however many are asked for.
  int steps = 0;
  while (pipe.prepare_buffer(100)) ++steps;
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(pipe.ready_buffers(), 7u);
  // A full queue behind a stalled write takes them all and allocates none.
  std::vector<std::byte> frame(1 << 16);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(pipe.push(frame));
  hold = false;
  pipe.close();
  EXPECT_EQ(pipe.ready_buffers(), 7u);
}

TEST(FramePipe, FramesLeaveInOrderAndCloseWritesTheRest) {
  Sink sink;
  sink.slow = true;
  {
    FramePipe pipe(
        [&](std::span<const std::byte> frame) {
          if (sink.slow) std::this_thread::sleep_for(2ms);
          std::lock_guard lock(sink.mutex);
          sink.firsts.push_back(static_cast<int>(frame[0]));
          return ok();
        },
        [&] { ++sink.closed; }, 64, 3);
    std::vector<std::byte> frame(64);
    for (int i = 0; i < 20; ++i) {
      frame[0] = static_cast<std::byte>(i);
      ASSERT_TRUE(pipe.push(frame));
    }
    pipe.close();
    pipe.close();
    EXPECT_EQ(sink.closed.load(), 1);
    // Every buffer went back to the spare list.
    EXPECT_EQ(pipe.ready_buffers(), 4u);
  }
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(sink.firsts, expected);
  EXPECT_EQ(sink.closed.load(), 1);
}

TEST(FramePipe, FailedWriteFailsLaterPushes) {
  std::atomic<int> writes{0};
  int closed = 0;
  FramePipe pipe(
      [&](std::span<const std::byte>) -> Status {
        if (++writes >= 2) return fail("Broken pipe (os error 32)");
        return ok();
      },
      [&] { ++closed; }, 16, 2);
  std::vector<std::byte> frame(16);
  Status status = ok();
  // The failure reaches the pusher within a few pushes, however the threads interleave.
  for (int i = 0; i < 200 && status; ++i) {
    status = pipe.push(frame);
    if (status) std::this_thread::sleep_for(1ms);
  }
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().find("Broken pipe"), std::string::npos);
  pipe.close();
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace tavlet::capture
