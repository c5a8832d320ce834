#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"

namespace tavlet::platform {

TEST(Clock, IsMonotonicAndInNanoseconds) {
  const uint64_t a = qpc_now_ns();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint64_t b = qpc_now_ns();
  ASSERT_GT(a, 0u);
  EXPECT_GE(b - a, 15'000'000u);
  EXPECT_LT(b - a, 2'000'000'000u);
}

}  // namespace tavlet::platform
