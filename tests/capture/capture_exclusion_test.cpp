// Capture exclusion: the registry, the skipped windows and the log lines.
#include "capture/capture_exclusion.h"

#include <gtest/gtest.h>

#include <mutex>

#include "capture/capture_services.h"

namespace tavlet::capture {
namespace {

class CaptureExclusion : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureServices services;
    services.app_log = [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
    set_capture_services(std::move(services));
  }
  void TearDown() override {
    for (NativeWindowId window : excluded_windows()) set_capture_exclusion(window, false);
    set_capture_services({});
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_F(CaptureExclusion, CallsMarkWindowsAndLogOneLineEach) {
  struct Step {
    std::string label;
    std::optional<NativeWindowId> window;
    bool exclude;
    std::vector<NativeWindowId> marked_after;
    bool logs;
  };
  const Step steps[] = {
      {"overlay", 0x2a0b4c, true, {0x2a0b4c}, true},
      {"recording_border", 0x400001, true, {0x2a0b4c, 0x400001}, true},
      {"overlay", 0x2a0b4c, true, {0x2a0b4c, 0x400001}, true},  // twice: two identical lines
      {"main", 0x100, true, {0x2a0b4c, 0x400001}, false},       // main is never touched
      {"main", 0x100, false, {0x2a0b4c, 0x400001}, false},
      {"overlay", std::nullopt, false, {0x2a0b4c, 0x400001}, false},  // no native id: skipped silently
      {"overlay", 0x2a0b4c, false, {0x400001}, true},
  };
  size_t expected_lines = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    apply_capture_exclusion(step.label, step.window, step.exclude);
    EXPECT_EQ(excluded_windows(), step.marked_after);
    if (step.logs) ++expected_lines;
    ASSERT_EQ(lines().size(), expected_lines);
  }
  EXPECT_EQ(lines()[0], "[SetWindowDisplayAffinity] HWND HWND(0x2a0b4c) -> " + capture_exclusion_outcome());
  EXPECT_EQ(lines()[0], lines()[2]);
  EXPECT_TRUE(capture_exclusion_outcome().starts_with("Err(")) << capture_exclusion_outcome();
}

}  // namespace
}  // namespace tavlet::capture
