#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/child_process.h"
#include "platform/thread_priority.h"
#include "support/patience.h"

namespace tavlet::platform {
namespace {

using testing_support::kPatience;

using namespace std::chrono_literals;

// Children of this process that are zombies (state Z in /proc/<pid>/stat).
std::vector<int> zombie_children() {
  std::vector<int> zombies;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const auto close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close_paren + 1, " %c %d", &state, &ppid) != 2) continue;
    if (ppid == ::getpid() && state == 'Z') zombies.push_back(std::stoi(name));
  }
  return zombies;
}

SpawnOptions sh(std::string script) {
  SpawnOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", std::move(script)};
  o.stdout_mode = StdioMode::Pipe;
  o.stderr_mode = StdioMode::Pipe;
  return o;
}

class ChildProcessTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(zombie_children().empty()) << "a child was left a zombie"; }
};

TEST_F(ChildProcessTest, PipesRoundTripAndExitCodes) {
  SpawnOptions o = sh("cat; echo oops >&2; exit 3");
  o.stdin_mode = StdioMode::Pipe;
  auto child = ChildProcess::spawn(o);
  ASSERT_TRUE(child) << child.error();
  ASSERT_TRUE(child->write_stdin("hello\n"));
  child->close_stdin();
  child->close_stdin();  // idempotent
  auto out = child->read_all();
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->stdout_text, "hello\n");
  EXPECT_EQ(out->stderr_text, "oops\n");
  const ExitStatus status = child->wait();
  EXPECT_EQ(status.code, 3);
  EXPECT_FALSE(status.success());
  // Waiting again gives the same status rather than an error.
  EXPECT_EQ(child->try_wait()->code, 3);
}

TEST_F(ChildProcessTest, WriteToAnExitedChildIsAnErrorNotASignal) {
  SpawnOptions o = sh("exit 0");
  o.stdin_mode = StdioMode::Pipe;
  auto child = ChildProcess::spawn(o);
  ASSERT_TRUE(child) << child.error();
  child->wait();
  const std::vector<std::byte> block(1 << 20);
  const Status written = child->write_stdin(block);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("Broken pipe"), std::string::npos) << written.error();
}

TEST_F(ChildProcessTest, ReadAllDrainsLargeStdoutAndStderrTogether) {
  // Both streams far beyond a pipe's buffer: reading one to its end first would deadlock.
  auto child = ChildProcess::spawn(
      sh("head -c 3000000 /dev/zero; head -c 2000000 /dev/zero >&2; head -c 1000000 /dev/zero"));
  ASSERT_TRUE(child) << child.error();
  auto out = child->read_all();
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->stdout_text.size(), 4000000u);
  EXPECT_EQ(out->stderr_text.size(), 2000000u);
  EXPECT_TRUE(child->wait().success());
}

TEST_F(ChildProcessTest, WaitForTimesOutAndKillEndsTheChild) {
  auto child = ChildProcess::spawn(sh("sleep 30"));
  ASSERT_TRUE(child) << child.error();
  EXPECT_FALSE(child->try_wait());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(child->wait_for(100ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
  child->kill();
  auto status = child->wait_for(kPatience);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGKILL);
  child->kill();  // after reaping: no effect, no error
}

TEST_F(ChildProcessTest, RunToCompletionCollectsOutputAndKillsOnTimeOut) {
  auto done = run_to_completion(sh("echo out; echo err >&2"), 5s);
  ASSERT_TRUE(done) << done.error();
  EXPECT_FALSE(done->timed_out);
  EXPECT_TRUE(done->status.success());
  EXPECT_EQ(done->stdout_text, "out\n");
  EXPECT_EQ(done->stderr_text, "err\n");

  const auto start = std::chrono::steady_clock::now();
  // Long enough for the shell to print on a loaded machine, far short of the sleep.
  auto hung = run_to_completion(sh("echo partial; exec sleep 30"), 2s);
  ASSERT_TRUE(hung) << hung.error();
  EXPECT_TRUE(hung->timed_out);
  EXPECT_EQ(hung->status.signal, SIGKILL);
  EXPECT_EQ(hung->stdout_text, "partial\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(ChildProcessTest, DestructorKillsAndReapsARunningChild) {
  int pid = -1;
  {
    auto child = ChildProcess::spawn(sh("exec sleep 30"));
    ASSERT_TRUE(child) << child.error();
    pid = child->pid();
    ChildProcess moved = std::move(*child);  // the moved-from shell must not touch the child
  }
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
}

TEST_F(ChildProcessTest, EnvironmentWorkingFolderAndOnlyStandardStreams) {
  const auto dir = std::filesystem::temp_directory_path() / ("tavlet_cp_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // A descriptor this process opened without close-on-exec must still not reach the child.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  SpawnOptions o = sh("echo \"$TAVLET_A|$HOME_X\"; pwd; test -e /proc/$$/fd/" + std::to_string(leaked) +
                      " && echo open || echo closed");
  o.env_overrides = {"TAVLET_A=one", "HOME_X=two", "TAVLET_A=three"};
  o.working_dir = dir.string();
  auto done = run_to_completion(o, 5s);
  ::close(leaked);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->stdout_text, "three|two\n" + dir.string() + "\nclosed\n");
  std::filesystem::remove_all(dir);
}

TEST_F(ChildProcessTest, AppendToFileKeepsEarlierContent) {
  const auto log = std::filesystem::temp_directory_path() / ("tavlet_cp_" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(log);
  for (const char* word : {"first", "second"}) {
    SpawnOptions o = sh(std::string("echo ") + word + "; echo " + word + "-err >&2");
    o.stdout_mode = StdioMode::AppendToFile;
    o.stderr_mode = StdioMode::AppendToFile;
    o.log_file_path = log.string();
    auto done = run_to_completion(o, 5s);
    ASSERT_TRUE(done) << done.error();
  }
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "first\nfirst-err\nsecond\nsecond-err\n");
  std::filesystem::remove(log);
}

TEST_F(ChildProcessTest, ReadStdoutExactReportsEndAndShortBlocks) {
  auto child = ChildProcess::spawn(sh("printf 0123456789"));
  ASSERT_TRUE(child) << child.error();
  std::array<std::byte, 4> block{};
  EXPECT_EQ(child->read_stdout_exact(block), true);
  EXPECT_EQ(child->read_stdout_exact(block), true);
  EXPECT_FALSE(child->read_stdout_exact(block));  // 2 bytes then the end: an error
  EXPECT_EQ(child->read_stdout_exact(block), false);
  child->wait();
}

TEST_F(ChildProcessTest, StartFailuresAreErrors) {
  SpawnOptions missing;
  missing.program = "/nonexistent/tavlet-no-such-tool";
  auto child = ChildProcess::spawn(missing);
  ASSERT_FALSE(child);
  EXPECT_NE(child.error().find("tavlet-no-such-tool"), std::string::npos);

  SpawnOptions bad_dir = sh("true");
  bad_dir.working_dir = "/nonexistent/folder";
  EXPECT_FALSE(ChildProcess::spawn(bad_dir));
}

TEST_F(ChildProcessTest, PipeSizeIsApplied) {
  SpawnOptions o = sh("cat >/dev/null");
  o.stdin_mode = StdioMode::Pipe;
  o.pipe_size_bytes = 1 << 20;
  auto child = ChildProcess::spawn(o);
  ASSERT_TRUE(child) << child.error();
  EXPECT_GE(::fcntl(child->stdout_fd(), F_GETPIPE_SZ), 1 << 20);
  child->close_stdin();
  EXPECT_TRUE(child->wait().success());
}

// Blocks lent by reference reach the child as they were lent: two buffers
// take turns, each refilled only once the block after it is in the pipe,
// and the child's copy of the whole stream is compared with what was lent.
TEST_F(ChildProcessTest, LentBytesReachTheChildUnchanged) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() / fmt::format("tavlet_lent_{}", ::getpid());
  SpawnOptions o = sh(fmt::format("cat > '{}'", out.string()));
  o.stdin_mode = StdioMode::Pipe;
  o.pipe_size_bytes = 1 << 20;
  auto child = ChildProcess::spawn(o);
  ASSERT_TRUE(child) << child.error();
  const size_t block = child->stdin_capacity_bytes() + 4096 + 3;  // not a whole number of pages
  ASSERT_GT(block, 4096u + 3);
  std::vector<std::byte> buffers[2] = {std::vector<std::byte>(block), std::vector<std::byte>(block)};
  std::string want;
  for (int n = 0; n < 8; ++n) {
    auto& buffer = buffers[n % 2];
    for (size_t i = 0; i < block; ++i) buffer[i] = std::byte((i * 7 + size_t(n) * 31) & 255);
    want.append(reinterpret_cast<const char*>(buffer.data()), block);
    ASSERT_TRUE(child->lend_stdin(buffer));
  }
  child->close_stdin();
  EXPECT_TRUE(child->wait().success());
  std::ifstream in(out, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the child read bytes other than those lent";
  // After the end of input there is nothing to lend to.
  EXPECT_FALSE(child->lend_stdin(buffers[0]));
  EXPECT_EQ(child->stdin_capacity_bytes(), 0u);
}

TEST_F(ChildProcessTest, KillAllChildrenEndsEvenChildrenIgnoringTerm) {
  auto polite = ChildProcess::spawn(sh("exec sleep 30"));
  auto stubborn = ChildProcess::spawn(sh("trap '' TERM; echo ready; while :; do sleep 0.05; done"));
  ASSERT_TRUE(polite && stubborn);
  std::array<std::byte, 6> ready{};
  ASSERT_EQ(stubborn->read_stdout_exact(ready), true);  // the trap is set
  kill_all_children(300ms);
  auto a = polite->try_wait();
  auto b = stubborn->try_wait();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->signal, SIGTERM);
  EXPECT_EQ(b->signal, SIGKILL);
}

// Children are started by one thread of the child-process layer, yet each
// runs at the priority of the thread that asked for it.
TEST_F(ChildProcessTest, AChildRunsAtThePriorityOfTheThreadThatAskedForIt) {
  const auto niceness = [](bool background) {
    SpawnOptions o;
    o.program = "nice";  // prints its own niceness
    o.stdout_mode = StdioMode::Pipe;
    o.background_priority = background;
    auto run = run_to_completion(o, 30s);
    EXPECT_TRUE(run && run->status.success());
    return run ? std::stoi("0" + run->stdout_text) : -1;
  };
  const int base = niceness(false);
  ASSERT_GE(base, 0);
  const int background = std::max(base, 10);
  EXPECT_EQ(niceness(true), background);
  int from_background_thread = -1;
  std::thread([&] {
    set_current_thread_priority(ThreadPriority::kBackground);
    from_background_thread = niceness(false);
  }).join();
  EXPECT_EQ(from_background_thread, background);
  EXPECT_EQ(niceness(false), base) << "a background thread's priority reached a child of another thread";
}

}  // namespace
}  // namespace tavlet::platform
