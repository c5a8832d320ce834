// Frame pipes to and from FFmpeg: throughput of 1080p BGRA frames through a
// child's stdin and stdout with the default pipe buffer (64 KiB) and a larger
// one. The child is `cat`, so the numbers are the pipe's cost alone; compare
// the rows of one run.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/child_process.h"

namespace tavlet::platform {
namespace {

constexpr size_t kFrameBytes = 1920 * 1080 * 4;

void BM_WriteFrames(benchmark::State& state) {
  SpawnOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "exec cat >/dev/null"};
  options.stdin_mode = StdioMode::Pipe;
  options.pipe_size_bytes = static_cast<size_t>(state.range(0));
  auto child = ChildProcess::spawn(options);
  if (!child) {
    state.SkipWithError(child.error().c_str());
    return;
  }
  const std::vector<std::byte> frame(kFrameBytes, std::byte{0x40});
  for (auto _ : state) {
    if (!child->write_stdin(frame)) {
      state.SkipWithError("write failed");
      break;
    }
  }
  child->close_stdin();
  child->wait();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_WriteFrames)->Arg(0)->Arg(256 << 10)->Arg(1 << 20)->UseRealTime();

void BM_ReadFrames(benchmark::State& state) {
  SpawnOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "exec cat /dev/zero"};
  options.stdout_mode = StdioMode::Pipe;
  options.pipe_size_bytes = static_cast<size_t>(state.range(0));
  auto child = ChildProcess::spawn(options);
  if (!child) {
    state.SkipWithError(child.error().c_str());
    return;
  }
  std::vector<std::byte> frame(kFrameBytes);
  for (auto _ : state) {
    auto got = child->read_stdout_exact(frame);
    if (!got || !*got) {
      state.SkipWithError("read failed");
      break;
    }
  }
  child->kill();
  child->wait();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_ReadFrames)->Arg(0)->Arg(256 << 10)->Arg(1 << 20)->UseRealTime();

}  // namespace
}  // namespace tavlet::platform
