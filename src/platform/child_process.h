#pragma once
// Child processes (FFmpeg, ffprobe and the like). Arguments are a vector, never
// a shell string. Every pipe is close-on-exec in the parent; the child gets only
// its three standard streams. A ChildProcess is move-only and its destructor
// kills (SIGKILL) and reaps a child that is still running, so no child outlives
// its owner and none is left a zombie. Every live child is also registered in a
// process-wide list that `kill_all_children` ends on program exit.
//
// No child outlives the program either when the program ends without that
// exit (killed, crashed, SIGTERM): every child is started from one thread
// that lives as long as the process and gets SIGTERM from the kernel when the
// process is gone (FFmpeg then closes its output properly), or, when it asks
// to, learns of it only as the end of its standard input.
//
// Threads: one ChildProcess may be used from several threads only as follows:
// one thread writes stdin, one reads stdout, one reads stderr, and any thread
// may call kill(); wait/try_wait from one thread at a time.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace tavlet::platform {

enum class StdioMode {
  Null,    // /dev/null
  Pipe,    // a pipe readable/writable by the parent
  Inherit, // the parent's own stream
  AppendToFile,  // stdout/stderr only: appended to `log_file_path`
};

struct SpawnOptions {
  std::string program;                 // absolute path, or a name looked up in PATH
  std::vector<std::string> args;       // argv[1..]
  StdioMode stdin_mode = StdioMode::Null;
  StdioMode stdout_mode = StdioMode::Null;
  StdioMode stderr_mode = StdioMode::Null;
  std::string log_file_path;           // for AppendToFile
  std::optional<std::string> working_dir;
  // Extra environment entries "KEY=VALUE" added to (or replacing in) the parent's.
  std::vector<std::string> env_overrides;
  // Pipe buffer size to ask for (F_SETPIPE_SZ) on the stdin/stdout pipes; 0 keeps the default
  // (64 KiB). 1 MiB (the unprivileged limit) speeds 1080p frame pipes by a third
  // or more (bench/platform). A refused size silently keeps the default.
  size_t pipe_size_bytes = 0;
  // A child runs at the CPU priority of the thread that starts it
  // (thread_priority.h). This runs it lower (nice 10): work the user does not
  // wait for, such as finishing a recording's mixed file in the background,
  // then never takes the cores from the next recording. Best effort.
  bool background_priority = false;
  // With stdin_mode Pipe: the program's end reaches the child only as the end
  // of its input, not as a signal, so it still reads everything the program
  // wrote before it ended (the screen encoder's last frames) and then ends.
  bool ends_with_its_input = false;
  // The child's output is only the program's to keep (a part file the program
  // renames once it succeeds): the program's end kills it outright instead of
  // asking it to stop. An FFmpeg mix told to stop by SIGTERM when the program
  // died was seen to hang in its shutdown and live on with its files open.
  bool killed_with_program = false;
};

// How a child ended: exit code, or the signal that ended it.
struct ExitStatus {
  int code = -1;    // valid when signal == 0
  int signal = 0;
  bool success() const { return signal == 0 && code == 0; }
};

class ChildProcess {
 public:
  // Starts the child. The first spawn also ignores SIGPIPE process-wide; the
  // child itself starts with default signal handling and nothing blocked.
  // Errors: "Failed to start {program}: {reason}" and the like.
  static Result<ChildProcess> spawn(const SpawnOptions& options);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  int pid() const;

  // Writes all bytes to the child's stdin. An error (child gone: EPIPE) is a
  // value, never a SIGPIPE.
  Status write_stdin(std::span<const std::byte> bytes);
  Status write_stdin(std::string_view text);
  // Hands bytes to the child's stdin by reference (vmsplice): the pipe holds
  // the caller's pages rather than a copy of them until the child reads
  // them. The caller leaves the bytes unchanged until at least
  // stdin_capacity_bytes() more bytes have been handed in after them (the
  // pipe cannot hold any of them by then) or the child has ended, and keeps
  // their memory until then. Errors as write_stdin.
  Status lend_stdin(std::span<const std::byte> bytes);
  // How many bytes the stdin pipe holds; 0 when stdin is not a pipe or is closed.
  size_t stdin_capacity_bytes() const;
  // Closes the child's stdin (end of input). Idempotent.
  void close_stdin();

  // Reads up to `buffer.size()` bytes; 0 means end of stream.
  Result<size_t> read_stdout(std::span<std::byte> buffer);
  // Reads exactly buffer.size() bytes; false at a clean end of stream before any byte.
  Result<bool> read_stdout_exact(std::span<std::byte> buffer);
  Result<size_t> read_stderr(std::span<std::byte> buffer);
  // Reads stdout/stderr to their end (both drained together, no deadlock).
  struct Output {
    std::string stdout_text;
    std::string stderr_text;
  };
  Result<Output> read_all();

  // Non-blocking: the exit status if the child has ended (and reaps it).
  std::optional<ExitStatus> try_wait();
  // Blocks until the child ends.
  ExitStatus wait();
  // Waits at most `timeout`; nothing if the child is still running.
  std::optional<ExitStatus> wait_for(std::chrono::milliseconds timeout);
  // Sends a signal (SIGKILL by default) if the child has not been reaped yet.
  void kill(int signal_number = 9);

  // Raw descriptors for poll() loops; -1 when not piped or already closed.
  int stdout_fd() const;
  int stderr_fd() const;

 private:
  struct State;
  explicit ChildProcess(State* state);
  State* state_ = nullptr;
};

// Runs a child to its end, collecting stdout and stderr; kills it after `timeout`.
struct RunOutput {
  ExitStatus status;
  std::string stdout_text;
  std::string stderr_text;
  bool timed_out = false;
};
Result<RunOutput> run_to_completion(const SpawnOptions& options, std::chrono::milliseconds timeout);

// Ignores SIGPIPE process-wide (writes to a dead child return EPIPE instead).
void ignore_sigpipe();

// Ends every child still registered: SIGTERM, then SIGKILL after `grace`, and
// reaps them (their owners' wait/try_wait then report how they ended).
// Called on every program exit path. Any thread.
void kill_all_children(std::chrono::milliseconds grace);

}  // namespace tavlet::platform
