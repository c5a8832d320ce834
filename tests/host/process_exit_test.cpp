// The real program under the test display: start-up shows `main` (1280 x 800,
// "Tavlet") with `overlay` and `recording_border` hidden, closing `main` ends
// the process with 0, and a configuration that cannot be built ends it with 101.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/child_process.h"
#include "support/patience.h"

namespace tavlet::host {

// x11_close.cpp
bool request_window_close(unsigned long window);

namespace {

using testing_support::kPatience;

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::ChildProcess;
using platform::SpawnOptions;
using platform::StdioMode;

// Each test gets a data folder of its own under the temporary directory, handed to the program
// through XDG_DATA_HOME and removed again in TearDown.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without DISPLAY neither the program nor xdotool has a server to talk to, so the test is
    // skipped instead of failing.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
    // The pid keeps folders of test processes that run at the same time apart; both tests in one
    // process reuse the name, which is safe because TearDown removes it after each.
    data_home_ = fs::temp_directory_path() / ("tavlet_program_" + std::to_string(::getpid()));
    fs::create_directories(data_home_);
  }
  void TearDown() override { fs::remove_all(data_home_); }

  // Discards stdout and pipes stderr so a test can read failure text; entries of extra_env follow
  // the two fixed overrides, so {"TAVLET_TEST_FAIL_CONFIG=1"} gives three overrides.
  SpawnOptions options(std::vector<std::string> extra_env = {}) const {
    SpawnOptions o;
    o.program = TAVLET_EXECUTABLE;
    o.stdout_mode = StdioMode::Null;
    o.stderr_mode = StdioMode::Pipe;
    o.env_overrides = {"XDG_DATA_HOME=" + data_home_.string(), "QTWEBENGINE_DISABLE_SANDBOX=1"};
    for (auto& e : extra_env) o.env_overrides.push_back(std::move(e));
    return o;
  }

  // Runs xdotool with a 10 s limit and returns its stdout, or an empty string when
  // run_to_completion gives no result.
  static std::string xdotool(std::vector<std::string> args) {
    SpawnOptions o;
    o.program = "xdotool";
    o.args = std::move(args);
    o.stdout_mode = StdioMode::Pipe;
    auto run = platform::run_to_completion(o, 10s);
    return run ? run->stdout_text : std::string();
  }

  // The first window of process `pid` whose name is exactly `title`, waiting up
  // to `timeout`; the pid keeps another program on the same display out.
  static std::string wait_for_window(int pid, const std::string& title, bool visible_only, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<std::string> args = {"search", "--all", "--pid", std::to_string(pid)};
      if (visible_only) args.push_back("--onlyvisible");
      // The name is anchored at both ends, so searching for "Tavlet" does not also match "Tavlet
      // Recorder Bar".
      args.insert(args.end(), {"--name", "^" + title + "$"});
      std::string out = xdotool(args);
      // Only a non-empty first line counts as a window id; otherwise the search is repeated every
      // 200 ms until the deadline and an empty string is returned.
      if (const size_t end = out.find('\n'); end != std::string::npos && end > 0) return out.substr(0, end);
      std::this_thread::sleep_for(200ms);
    }
    return {};
  }

  fs::path data_home_;
};

TEST_F(ProgramTest, ClosingMainEndsTheProcessWithZero) {
  auto child = ChildProcess::spawn(options());
  ASSERT_TRUE(child) << child.error();

  const std::string main_window = wait_for_window(child->pid(), "Tavlet", true, 60s);
  ASSERT_FALSE(main_window.empty()) << "main never appeared";
  const std::string geometry = xdotool({"getwindowgeometry", main_window});
  EXPECT_THAT(geometry, ::testing::HasSubstr("Geometry: 1280x800"));
  // The overlay is looked for among all windows here, then among visible ones with a short 1 s
  // wait, so it must exist and stay hidden.
  EXPECT_FALSE(wait_for_window(child->pid(), "Tavlet Recorder Bar", false, kPatience).empty()) << "overlay was not created";
  EXPECT_TRUE(wait_for_window(child->pid(), "Tavlet Recorder Bar", true, 1s).empty()) << "overlay is visible";
  EXPECT_TRUE(wait_for_window(child->pid(), "Recording Border", true, 1s).empty()) << "recording_border is visible";

  // xdotool prints the window id in decimal, and stoul turns it into the X id that
  // request_window_close needs.
  ASSERT_TRUE(request_window_close(std::stoul(main_window)));
  const auto status = child->wait_for(30s);
  ASSERT_TRUE(status.has_value()) << "the program did not end after main was closed";
  // A signal of 0 together with a code of 0 means that the process returned 0 itself and was not
  // killed.
  EXPECT_EQ(status->signal, 0);
  EXPECT_EQ(status->code, 0);
}

TEST_F(ProgramTest, FailedConfigurationEndsWith101) {
  auto child = ChildProcess::spawn(options({"TAVLET_TEST_FAIL_CONFIG=1"}));
  ASSERT_TRUE(child) << child.error();
  // The output is collected before the wait, and afterwards its stderr must name the configuration
  // failure.
  auto output = child->read_all();
  const auto status = child->wait_for(60s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 101);
  ASSERT_TRUE(output);
  EXPECT_THAT(output->stderr_text, ::testing::HasSubstr("configuration failed during creation"));
}

}  // namespace
}  // namespace tavlet::host
