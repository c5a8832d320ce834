/*
 * Checks that app_log writes each line, with a bracketed time stamp, to both app_debug.log and
 * ffmpeg_debug.log in the data folder, and only after mark_app_handle_stored. Each test gets its
 * own XDG_DATA_HOME and a reset gate, and the previous variable is restored afterwards so later
 * tests see the real environment.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <regex>

#include "tool_test_support.h"
#include "tools/app_log.h"
#include "tools/setup_state.h"

namespace tavlet::tools {
namespace {

// The local data folder is $XDG_DATA_HOME/com.tavlet.app; each test points
// XDG_DATA_HOME at its own temporary folder.
class AppLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    ::setenv("XDG_DATA_HOME", data_home_.str().c_str(), 1);
    // Starts each test with the gate closed, so an earlier test's mark does not carry over.
    reset_app_handle_stored_for_tests();
  }
  void TearDown() override {
    if (saved_) ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    reset_app_handle_stored_for_tests();
  }
  std::filesystem::path folder() const { return data_home_.path() / "com.tavlet.app"; }
  std::string app_debug() const { return test::read_file(folder() / "app_debug.log"); }
  std::string ffmpeg_debug() const { return test::read_file(folder() / "ffmpeg_debug.log"); }

  test::TempDir data_home_{"applog"};
  std::optional<std::string> saved_;
};

// Matches the "[YYYY-MM-DD HH:MM:SS] " prefix, so the comparisons ignore the time.
const std::regex kStamp(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] )");

TEST_F(AppLogTest, NothingIsWrittenBeforeTheSetupStep) {
  app_log("too early");
  EXPECT_FALSE(std::filesystem::exists(folder()));
  mark_app_handle_stored();
  app_log("in time");
  EXPECT_EQ(app_debug().find("too early"), std::string::npos);
  EXPECT_NE(app_debug().find("in time"), std::string::npos);
}

// Lines are appended after ffmpeg_debug.log's existing text. An empty message still gets a stamped
// line, and an embedded newline is written as it is, without a second stamp.
TEST_F(AppLogTest, BothFilesGetTheSameLinesInOrder) {
  mark_app_handle_stored();
  test::write_file(folder() / "ffmpeg_debug.log", "ffmpeg's own output\n");
  app_log("[CaptureEngine] started");
  app_log("");
  app_log("first\nsecond");
  const std::string text = app_debug();
  // Time stamps may differ by a second between the files; the rest is identical.
  const std::string without = std::regex_replace(text, kStamp, "[T] ");
  EXPECT_EQ(without, "[T] [CaptureEngine] started\n[T] \n[T] first\nsecond\n");
  EXPECT_EQ(std::regex_replace(ffmpeg_debug(), kStamp, "[T] "), "ffmpeg's own output\n" + without);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] \[CaptureEngine\])")));
}

// The folder is created again on the next call, and "one" is lost with the old folder.
TEST_F(AppLogTest, RecreatesADeletedFolder) {
  mark_app_handle_stored();
  app_log("one");
  std::filesystem::remove_all(folder());
  app_log("two");
  EXPECT_EQ(std::regex_replace(app_debug(), kStamp, ""), "two\n");
  EXPECT_EQ(std::regex_replace(ffmpeg_debug(), kStamp, ""), "two\n");
}

// The first file failing to open does not stop the second from being written.
TEST_F(AppLogTest, AnUnwritableFirstFileDoesNotStopTheSecond) {
  mark_app_handle_stored();
  // A folder in place of app_debug.log cannot be opened, even by root.
  std::filesystem::create_directories(folder() / "app_debug.log");
  app_log("still logged");
  EXPECT_EQ(std::regex_replace(ffmpeg_debug(), kStamp, ""), "still logged\n");
}

// With a file in place of the data folder, both entry points return quietly and leave that file
// unchanged.
TEST_F(AppLogTest, AnUncreatableFolderIsSilent) {
  mark_app_handle_stored();
  test::write_file(data_home_.path() / "com.tavlet.app", "a file, not a folder");
  app_log("dropped");  // must neither throw nor crash
  append_app_log_line(std::nullopt, "dropped");
  EXPECT_EQ(test::read_file(data_home_.path() / "com.tavlet.app"), "a file, not a folder");
}

}  // namespace
}  // namespace tavlet::tools
