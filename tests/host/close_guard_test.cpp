// The frame's close request goes to the page first; only a page that never
// acknowledges lets the deadline end the process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>

#include "host/close_guard.h"

namespace tavlet::host {
namespace {

using namespace std::chrono_literals;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "close_guard_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

void run_events_for(std::chrono::milliseconds span) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < span.count()) app().processEvents(QEventLoop::AllEvents, 10);
}

struct Counts {
  int asked = 0;
  int forced = 0;
};

TEST(CloseGuard, SilentPageLetsTheDeadlineEndTheProgram) {
  app();
  Counts counts;
  CloseGuard guard([&] { ++counts.asked; }, [&] { ++counts.forced; }, 50ms);
  guard.request();
  EXPECT_EQ(counts.asked, 1);
  EXPECT_EQ(counts.forced, 0) << "the page must be asked before anything ends";
  run_events_for(200ms);
  EXPECT_EQ(counts.forced, 1);
}

TEST(CloseGuard, AcknowledgedRequestLeavesTheDecisionToThePage) {
  app();
  Counts counts;
  CloseGuard guard([&] { ++counts.asked; }, [&] { ++counts.forced; }, 50ms);
  guard.request();
  guard.acknowledge();
  run_events_for(200ms);
  EXPECT_EQ(counts.forced, 0);
  EXPECT_FALSE(guard.waiting());

  // A later close (the user cancelled the dialog, then closed again) asks again.
  guard.request();
  EXPECT_EQ(counts.asked, 2);
  guard.acknowledge();
  run_events_for(100ms);
  EXPECT_EQ(counts.forced, 0);
}

TEST(CloseGuard, RepeatedClicksKeepTheFirstDeadline) {
  app();
  Counts counts;
  CloseGuard guard([&] { ++counts.asked; }, [&] { ++counts.forced; }, 120ms);
  guard.request();
  run_events_for(70ms);
  guard.request();
  run_events_for(90ms);
  EXPECT_EQ(counts.asked, 2);
  EXPECT_EQ(counts.forced, 1) << "a second click must not push the deadline back";
}

}  // namespace
}  // namespace tavlet::host
