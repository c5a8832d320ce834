// A stand-in for the program in the child-lifetime tests: starts one child
// through the child-process layer, prints its pid, and waits to be killed.
//   child_holder worker <program> [args...]  started from a thread that then ends
//   child_holder main <program> [args...]    started from the main thread
//   child_holder owned <program> [args...]   main thread; its output is only
//                                            the program's (killed with it)
//   child_holder feed <bytes> <program> [args...]
//                                            main thread; <bytes> zero bytes go to
//                                            its standard input, which stays open;
//                                            the child learns of the end from its input
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"

using tavlet::platform::ChildProcess;
using tavlet::platform::SpawnOptions;
using tavlet::platform::StdioMode;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  int first = 2;
  size_t feed_bytes = 0;
  if (mode == "feed") {
    if (argc < 4) return 2;
    feed_bytes = std::strtoull(argv[2], nullptr, 10);
    first = 3;
  }
  SpawnOptions options;
  options.program = argv[first];
  options.args.assign(argv + first + 1, argv + argc);
  if (mode == "feed") {
    options.stdin_mode = StdioMode::Pipe;
    options.ends_with_its_input = true;
  }
  options.killed_with_program = mode == "owned";

  std::optional<ChildProcess> child;
  auto start = [&] {
    auto spawned = ChildProcess::spawn(options);
    if (!spawned) {
      std::fprintf(stderr, "%s\n", spawned.error().c_str());
      std::_Exit(3);
    }
    child.emplace(std::move(*spawned));
  };
  if (mode == "worker") {
    std::thread(start).join();
  } else {
    start();
  }
  if (feed_bytes > 0) {
    const std::vector<std::byte> zeros(feed_bytes);
    if (!child->write_stdin(zeros)) return 4;
  }
  std::printf("%d\n", child->pid());
  std::fflush(stdout);
  while (true) ::pause();
}
