// Exit paths: closing `main` ends the process with code 0 after the
// before-exit callbacks ran; other windows' events do not end it; a callback
// that hangs cannot hold the process open.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/exit.h"

namespace tavlet::app {
namespace {

using namespace std::chrono_literals;

TEST(ExitDeathTest, ClosingMainRunsTheBeforeExitStepsAndExitsWithZero) {
  for (const WindowEvent event : {WindowEvent::CloseRequested, WindowEvent::Destroyed}) {
    EXPECT_EXIT(
        {
          register_before_exit([] { std::fputs("stopped the recording\n", stderr); });
          on_window_event("main", event);
        },
        ::testing::ExitedWithCode(0), "stopped the recording");
  }
}

TEST(ExitDeathTest, ExitAppPathKeepsItsCode) {
  EXPECT_EXIT(exit_process(0), ::testing::ExitedWithCode(0), "");
}

TEST(ExitDeathTest, OtherWindowsAndOtherEventsDoNotEndTheProcess) {
  EXPECT_EXIT(
      {
        on_window_event("overlay", WindowEvent::CloseRequested);
        on_window_event("recording_border", WindowEvent::Destroyed);
        on_window_event("main", WindowEvent::Other);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(Exit, HangingCallbackIsAbandonedAfterTheBudget) {
  register_before_exit([] { std::this_thread::sleep_for(5s); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(run_before_exit_callbacks(200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(Exit, CallbacksRunOnceInRegistrationOrder) {
  std::string order;
  register_before_exit([&] { order += "a"; });
  register_before_exit([&] { order += "b"; });
  EXPECT_TRUE(run_before_exit_callbacks(2s));
  EXPECT_TRUE(run_before_exit_callbacks(2s));
  EXPECT_EQ(order, "ab");
}

}  // namespace
}  // namespace tavlet::app
