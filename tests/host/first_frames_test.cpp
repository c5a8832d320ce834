// The editor window from the moment it is mapped: it shows the pages' dark
// background while its page loads, never the toolkit's white.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/child_process.h"

namespace tavlet::host {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::SpawnOptions;
using platform::StdioMode;

// Runs the program with stdout piped and waits up to 30 seconds. It returns what was printed, or
// an empty string if the run failed, which callers treat as nothing found.
std::string run(const std::string& program, std::vector<std::string> args) {
  SpawnOptions o{.program = program, .args = std::move(args), .stdout_mode = StdioMode::Pipe};
  auto r = platform::run_to_completion(o, 30s);
  return r ? r->stdout_text : std::string();
}

TEST(FirstFrames, EditorWindowIsNeverWhiteWhileItsPageLoads) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
  // The process id keeps the data folder apart from other runs. The program is pointed at it
  // through XDG_DATA_HOME, and it is removed at the end.
  const fs::path data_home = fs::temp_directory_path() / fmt::format("tavlet_first_frames_{}", ::getpid());
  fs::create_directories(data_home);
  SpawnOptions o{.program = TAVLET_EXECUTABLE};
  o.env_overrides = {"XDG_DATA_HOME=" + data_home.string(), "QTWEBENGINE_DISABLE_SANDBOX=1"};
  auto program = platform::ChildProcess::spawn(o);
  ASSERT_TRUE(program) << program.error();

  std::string window;
  // Polls xdotool every 20 ms, for up to 60 seconds, for a visible window of this process titled
  // exactly "Tavlet". The first line printed is the window id.
  for (const auto deadline = std::chrono::steady_clock::now() + 60s;
       window.empty() && std::chrono::steady_clock::now() < deadline;) {
    std::istringstream found(run("xdotool", {"search", "--all", "--pid", std::to_string(program->pid()), "--onlyvisible", "--name", "^Tavlet$"}));
    std::getline(found, window);
    if (window.empty()) std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(window.empty()) << "main never appeared";
  int x = 0, y = 0;
  // With --shell, xdotool prints lines such as "X=120" and "Y=48", read below as the window's
  // top-left corner.
  std::istringstream shell(run("xdotool", {"getwindowgeometry", "--shell", window}));
  for (std::string line; std::getline(shell, line);) {
    if (line.starts_with("X=")) x = std::stoi(line.substr(2));
    if (line.starts_with("Y=")) y = std::stoi(line.substr(2));
  }

  // Two seconds of an 8 x 8 block near the top-left corner, averaged per frame.
  const std::string frames =
      run("ffmpeg", {"-v", "error", "-f", "x11grab", "-framerate", "10", "-video_size", "8x8", "-i",
                     fmt::format("{}+{},{}", display, x + 10, y + 10), "-frames:v", "20", "-vf", "scale=1:1",
                     "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  // 20 frames, each scaled to one pixel of three rgb24 bytes, give 20 × 3 = 60 bytes.
  ASSERT_EQ(frames.size(), 60u);
  for (size_t i = 0; i < frames.size(); i += 3) {
    const auto r = uint8_t(frames[i]), g = uint8_t(frames[i + 1]), b = uint8_t(frames[i + 2]);
    // A frame counts as white only when all three channels are above 200.
    EXPECT_FALSE(r > 200 && g > 200 && b > 200) << "white at frame " << i / 3;
  }
  // The program is killed and reaped before its data folder is deleted.
  program->kill();
  program->wait();
  fs::remove_all(data_home);
}

}  // namespace
}  // namespace tavlet::host
