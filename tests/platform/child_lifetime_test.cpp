// Children end with the program, however it ends: a stand-in program
// (child_holder) starts a child through the child-process layer and is then
// killed; the child must end too, and a writer fed through a pipe must still
// close its file properly.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/child_process.h"

namespace tavlet::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A child that ends with the program ends within moments; far more than that
// on a busy machine.
constexpr auto kEndBound = 30s;

int pidfd_of(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Whether the process behind `pidfd` ends within `bound`.
bool ends_within(int pidfd, std::chrono::milliseconds bound) {
  pollfd p{.fd = pidfd, .events = POLLIN, .revents = 0};
  int n;
  while ((n = ::poll(&p, 1, static_cast<int>(bound.count()))) < 0 && errno == EINTR) {
  }
  return n > 0;
}

// Whether process `pid` ignores SIGTERM (its SigIgn mask) within `bound`.
bool ignores_sigterm_within(int pid, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  do {
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigIgn:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1) return true;
    }
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// Starts the stand-in with `args` and reads the pid of the child it started.
struct Holder {
  ChildProcess process;
  int child_pid = -1;
};
Holder start_holder(std::vector<std::string> args) {
  SpawnOptions o;
  o.program = TAVLET_CHILD_HOLDER;
  o.args = std::move(args);
  o.stdout_mode = StdioMode::Pipe;
  o.stderr_mode = StdioMode::Inherit;
  auto holder = ChildProcess::spawn(o);
  EXPECT_TRUE(holder) << holder.error();
  std::string line;
  std::array<std::byte, 1> c{};
  while (holder->read_stdout_exact(c).value_or(false) && char(c[0]) != '\n') line += char(c[0]);
  Holder out{std::move(*holder)};
  if (!line.empty()) out.child_pid = std::stoi(line);
  return out;
}

struct EndCase {
  const char* name;
  const char* thread;  // where the stand-in starts its child
  int signal;          // how the stand-in ends
};

class ChildEndsWithTheProgram : public ::testing::TestWithParam<EndCase> {};

TEST_P(ChildEndsWithTheProgram, WhateverEndsIt) {
  const EndCase& c = GetParam();
  Holder holder = start_holder({c.thread, "/bin/sleep", "1000"});
  ASSERT_GT(holder.child_pid, 0);
  const int pidfd = pidfd_of(holder.child_pid);
  ASSERT_GE(pidfd, 0);
  // The child outlives the thread that started it while the program runs.
  EXPECT_FALSE(ends_within(pidfd, 300ms)) << "the child ended with the thread that started it";

  holder.process.kill(c.signal);
  EXPECT_EQ(holder.process.wait().signal, c.signal);
  const bool ended = ends_within(pidfd, kEndBound);
  if (!ended) ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
  ::close(pidfd);
  EXPECT_TRUE(ended) << "the child lived on after the program ended by " << strsignal(c.signal);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChildEndsWithTheProgram,
                         ::testing::Values(EndCase{"KilledStartedByAnEndedThread", "worker", SIGKILL},
                                           EndCase{"KilledStartedByTheMainThread", "main", SIGKILL},
                                           EndCase{"TerminatedStartedByAnEndedThread", "worker", SIGTERM},
                                           EndCase{"TerminatedStartedByTheMainThread", "main", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// A child whose output only the program keeps (the mix's part file) ends with
// the program even where it would not stop at SIGTERM, as an FFmpeg mix was
// seen to hang in its shutdown.
TEST(ChildLifetime, AChildOwnedByTheProgramEndsWithItEvenWhenItIgnoresTheRequestToStop) {
  for (const int end : {SIGTERM, SIGKILL}) {
    Holder holder = start_holder({"owned", "/bin/sh", "-c", "trap '' TERM; exec /bin/sleep 1000"});
    ASSERT_GT(holder.child_pid, 0);
    const int pidfd = pidfd_of(holder.child_pid);
    ASSERT_GE(pidfd, 0);
    ASSERT_TRUE(ignores_sigterm_within(holder.child_pid, kEndBound)) << "the child never came to ignore SIGTERM";
    holder.process.kill(end);
    holder.process.wait();
    const bool ended = ends_within(pidfd, kEndBound);
    if (!ended) ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    ::close(pidfd);
    EXPECT_TRUE(ended) << "the child lived on after the program ended by " << strsignal(end);
  }
}

// An encoder fed through its standard input, as the screen recorder feeds
// its encoder, reads every frame the program wrote and finishes its file
// when the program is killed.
TEST(ChildLifetime, AnEncoderFedByTheProgramFinishesItsFileWhenTheProgramIsKilled) {
  const fs::path out = fs::temp_directory_path() / fmt::format("tavlet_holder_{}.mp4", ::getpid());
  constexpr int kWidth = 64, kHeight = 48, kFrames = 30;
  Holder holder = start_holder({"feed", std::to_string(kWidth * kHeight * 4 * kFrames), "ffmpeg", "-nostdin",
                                "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                                fmt::format("{}x{}", kWidth, kHeight), "-r", "30", "-i", "pipe:0", "-c:v",
                                "libx264", "-pix_fmt", "yuv420p", out.string()});
  ASSERT_GT(holder.child_pid, 0);
  const int pidfd = pidfd_of(holder.child_pid);
  ASSERT_GE(pidfd, 0);
  holder.process.kill(SIGKILL);
  holder.process.wait();
  const bool ended = ends_within(pidfd, kEndBound);
  ::close(pidfd);
  ASSERT_TRUE(ended) << "the encoder lived on after the program was killed";

  SpawnOptions probe;
  probe.program = "ffprobe";
  probe.args = {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames",
                "-of", "csv=p=0", out.string()};
  probe.stdout_mode = StdioMode::Pipe;
  probe.stderr_mode = StdioMode::Pipe;
  auto run = run_to_completion(probe, 60s);
  fs::remove(out);
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->status.success()) << run->stderr_text;
  EXPECT_EQ(std::stoi("0" + run->stdout_text), kFrames) << "the file was not finished";
}

}  // namespace
}  // namespace tavlet::platform
