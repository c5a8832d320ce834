#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

extern char** environ;

namespace tavlet::platform {
namespace {

// Direct system calls: this glibc's <sys/pidfd.h> lacks C linkage for C++.
int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_send_signal(int pidfd, int signal_number) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal_number, nullptr, 0));
}

std::string errno_text(int error) { return std::strerror(error); }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reaping and signalling of one child, shared between its owner and the
// process-wide registry. The pid is only signalled while not yet reaped (under
// `mutex`), so a recycled pid is never hit.
struct Control {
  std::mutex mutex;
  pid_t pid = -1;
  int pidfd = -1;  // stays open for the Control's lifetime: pollable for exit
  bool reaped = false;
  ExitStatus status;

  ~Control() { close_fd(pidfd); }

  // Reaps the child if it has ended; true once reaped.
  bool try_reap() {
    std::lock_guard lock(mutex);
    if (reaped) return true;
    int raw = 0;
    pid_t got;
    do {
      got = ::waitpid(pid, &raw, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    reaped = true;
    if (got < 0) {
      // Someone else reaped it (SIGCHLD set to SIG_IGN, say): the status is lost.
      status = ExitStatus{.code = -1, .signal = 0};
    } else if (WIFSIGNALED(raw)) {
      status = ExitStatus{.code = -1, .signal = WTERMSIG(raw)};
    } else {
      status = ExitStatus{.code = WEXITSTATUS(raw), .signal = 0};
    }
    return true;
  }

  void signal(int signal_number) {
    std::lock_guard lock(mutex);
    if (reaped) return;
    if (pidfd >= 0) {
      pidfd_send_signal(pidfd, signal_number);
    } else {
      ::kill(pid, signal_number);
    }
  }

  // Waits until the child has ended or the time-out passed (negative: no limit);
  // true once reaped.
  bool wait_exit(int timeout_ms) {
    if (try_reap()) return true;
    if (pidfd >= 0) {
      pollfd p{.fd = pidfd, .events = POLLIN, .revents = 0};
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
      while (true) {
        int wait_ms = timeout_ms;
        if (timeout_ms >= 0) {
          auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
          wait_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        int n = ::poll(&p, 1, wait_ms);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return try_reap();
        if (try_reap()) return true;
        // Readable but not reapable: reaped elsewhere in between; try_reap covers it.
        if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
      }
    }
    // No pidfd (old kernel): poll the status with short sleeps.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    auto step = std::chrono::milliseconds(1);
    while (!try_reap()) {
      if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(step);
      step = std::min(step * 2, std::chrono::milliseconds(20));
    }
    return true;
  }
};

// Every child not yet reaped by its owner.
struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Control>> live;
};

Registry& registry() {
  static auto* r = new Registry();  // never destroyed: usable from exit paths
  return *r;
}

void register_child(const std::shared_ptr<Control>& control) {
  std::lock_guard lock(registry().mutex);
  registry().live.push_back(control);
}

void unregister_child(const Control* control) {
  std::lock_guard lock(registry().mutex);
  auto& live = registry().live;
  std::erase_if(live, [&](const auto& c) { return c.get() == control; });
}

// Environment for the child: the parent's, with each "KEY=VALUE" override
// replacing an entry of the same KEY.
std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  for (const auto& entry : overrides) {
    const auto key_len = entry.find('=');
    const std::string_view key(entry.data(), key_len == std::string::npos ? entry.size() : key_len);
    std::erase_if(env, [&](const std::string& existing) {
      return existing.size() > key.size() && existing.compare(0, key.size(), key) == 0 &&
             existing[key.size()] == '=';
    });
    env.push_back(entry);
  }
  return env;
}

// RAII for the posix_spawn attribute objects.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// Pipes created by spawn: [parent end, child end]; closed unless handed over.
struct PipePair {
  int parent = -1;
  int child = -1;
  ~PipePair() {
    close_fd(parent);
    close_fd(child);
  }
};

Status make_pipe(PipePair& pair, bool parent_writes, size_t pipe_size_bytes) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail("Failed to create a pipe: {}", errno_text(errno));
  pair.parent = parent_writes ? fds[1] : fds[0];
  pair.child = parent_writes ? fds[0] : fds[1];
  // A larger buffer is a throughput hint only; the default is kept when refused.
  if (pipe_size_bytes > 0) ::fcntl(fds[0], F_SETPIPE_SZ, static_cast<int>(pipe_size_bytes));
  return ok();
}

Status add_stdio(SpawnSetup& setup, StdioMode mode, int target_fd, PipePair& pipe, bool parent_writes,
                 size_t pipe_size_bytes, const std::string& log_file_path) {
  int rc = 0;
  switch (mode) {
    case StdioMode::Null:
      rc = posix_spawn_file_actions_addopen(&setup.actions, target_fd, "/dev/null",
                                            target_fd == 0 ? O_RDONLY : O_WRONLY, 0);
      break;
    case StdioMode::Pipe:
      if (auto made = make_pipe(pipe, parent_writes, pipe_size_bytes); !made) return made;
      rc = posix_spawn_file_actions_adddup2(&setup.actions, pipe.child, target_fd);
      break;
    case StdioMode::Inherit:
      break;
    case StdioMode::AppendToFile:
      if (target_fd == 0) return fail("Standard input cannot be appended to a file");
      if (log_file_path.empty()) return fail("No log file given for the child's output");
      rc = posix_spawn_file_actions_addopen(&setup.actions, target_fd, log_file_path.c_str(),
                                            O_WRONLY | O_APPEND | O_CREAT, 0644);
      break;
  }
  if (rc != 0) return fail("Failed to prepare the child's streams: {}", errno_text(rc));
  return ok();
}

Result<size_t> read_fd(int fd, std::span<std::byte> buffer, const std::string& program, const char* stream) {
  if (fd < 0) return fail("The {} of {} is not a pipe", stream, program);
  while (true) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    return fail("Failed to read the {} of {}: {}", stream, program, errno_text(errno));
  }
}

std::once_flag sigpipe_once;

}  // namespace

struct ChildProcess::State {
  std::string program;
  std::shared_ptr<Control> control;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  std::mutex stdin_mutex;  // close_stdin may race a writer
};

void ignore_sigpipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

Result<ChildProcess> ChildProcess::spawn(const SpawnOptions& options) {
  std::call_once(sigpipe_once, ignore_sigpipe);
  if (options.program.empty()) return fail("No program given to start");

  SpawnSetup setup;
  PipePair in_pipe, out_pipe, err_pipe;
  if (auto s = add_stdio(setup, options.stdin_mode, 0, in_pipe, true, options.pipe_size_bytes, {}); !s) {
    return std::unexpected(s.error());
  }
  if (auto s = add_stdio(setup, options.stdout_mode, 1, out_pipe, false, options.pipe_size_bytes,
                         options.log_file_path);
      !s) {
    return std::unexpected(s.error());
  }
  if (auto s = add_stdio(setup, options.stderr_mode, 2, err_pipe, false, 0, options.log_file_path); !s) {
    return std::unexpected(s.error());
  }
  // Only the three standard streams reach the child, whatever other threads opened.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (options.working_dir) {
    if (int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, options.working_dir->c_str()); rc != 0) {
      return fail("Failed to set the working folder of {}: {}", options.program, errno_text(rc));
    }
  }
  // The child starts with default signal handling and nothing blocked, whatever
  // this process ignores (SIGPIPE) or blocks in the spawning thread.
  sigset_t defaults, empty;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawnattr_setsigmask(&setup.attr, &empty);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_text;
  argv_text.reserve(options.args.size() + 1);
  argv_text.push_back(options.program);
  argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text = child_environment(options.env_overrides);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const bool search_path = options.program.find('/') == std::string::npos;
  int rc = search_path
               ? ::posix_spawnp(&pid, options.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data())
               : ::posix_spawn(&pid, options.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (rc != 0) return fail("Failed to start {}: {}", options.program, errno_text(rc));
  if (options.background_priority) {
    // The child runs its first instructions at the caller's priority; that is all.
    constexpr int kBackgroundNice = 10;
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kBackgroundNice);
  }

  auto control = std::make_shared<Control>();
  control->pid = pid;
  control->pidfd = pidfd_open(pid);  // close-on-exec by default; may fail on old kernels: pid fallback
  register_child(control);

  auto* state = new State();
  state->program = options.program;
  state->control = std::move(control);
  std::swap(state->stdin_fd, in_pipe.parent);
  std::swap(state->stdout_fd, out_pipe.parent);
  std::swap(state->stderr_fd, err_pipe.parent);
  return ChildProcess(state);
}

ChildProcess::ChildProcess(State* state) : state_(state) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    ChildProcess dying(std::move(*this));
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (state_ == nullptr) return;
  close_fd(state_->stdin_fd);
  close_fd(state_->stdout_fd);
  close_fd(state_->stderr_fd);
  if (!state_->control->try_reap()) {
    state_->control->signal(SIGKILL);
    state_->control->wait_exit(-1);
  }
  unregister_child(state_->control.get());
  delete state_;
}

int ChildProcess::pid() const { return state_ ? state_->control->pid : -1; }

Status ChildProcess::write_stdin(std::span<const std::byte> bytes) {
  std::lock_guard lock(state_->stdin_mutex);
  if (state_->stdin_fd < 0) return fail("The input of {} is closed", state_->program);
  const std::byte* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(state_->stdin_fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Failed to write to {}: {}", state_->program, errno_text(errno));
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return ok();
}

Status ChildProcess::lend_stdin(std::span<const std::byte> bytes) {
  std::lock_guard lock(state_->stdin_mutex);
  if (state_->stdin_fd < 0) return fail("The input of {} is closed", state_->program);
  // The kernel takes what fits in the pipe at each call. Once it is full,
  // poll waits for the child to have read (it is woken after the child lets
  // go of the pipe), where calling again at once would spin on the pipe's
  // lock for as long as the child copies out of it.
  iovec left{const_cast<std::byte*>(bytes.data()), bytes.size()};
  while (left.iov_len > 0) {
    const ssize_t n = ::vmsplice(state_->stdin_fd, &left, 1, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Failed to write to {}: {}", state_->program, errno_text(errno));
    }
    left.iov_base = static_cast<std::byte*>(left.iov_base) + n;
    left.iov_len -= static_cast<size_t>(n);
    if (left.iov_len > 0) {
      pollfd writable{state_->stdin_fd, POLLOUT, 0};
      while (::poll(&writable, 1, -1) < 0 && errno == EINTR) {
      }
    }
  }
  return ok();
}

size_t ChildProcess::stdin_capacity_bytes() const {
  std::lock_guard lock(state_->stdin_mutex);
  if (state_->stdin_fd < 0) return 0;
  const int bytes = ::fcntl(state_->stdin_fd, F_GETPIPE_SZ);
  return bytes > 0 ? static_cast<size_t>(bytes) : 0;
}

Status ChildProcess::write_stdin(std::string_view text) {
  return write_stdin(std::as_bytes(std::span(text.data(), text.size())));
}

void ChildProcess::close_stdin() {
  std::lock_guard lock(state_->stdin_mutex);
  close_fd(state_->stdin_fd);
}

Result<size_t> ChildProcess::read_stdout(std::span<std::byte> buffer) {
  return read_fd(state_->stdout_fd, buffer, state_->program, "output");
}

Result<bool> ChildProcess::read_stdout_exact(std::span<std::byte> buffer) {
  size_t got = 0;
  while (got < buffer.size()) {
    auto n = read_stdout(buffer.subspan(got));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) {
      if (got == 0) return false;
      return fail("The output of {} ended inside a block ({} of {} bytes)", state_->program, got, buffer.size());
    }
    got += *n;
  }
  return true;
}

Result<size_t> ChildProcess::read_stderr(std::span<std::byte> buffer) {
  return read_fd(state_->stderr_fd, buffer, state_->program, "error output");
}

Result<ChildProcess::Output> ChildProcess::read_all() {
  Output out;
  pollfd fds[2] = {{.fd = state_->stdout_fd, .events = POLLIN, .revents = 0},
                   {.fd = state_->stderr_fd, .events = POLLIN, .revents = 0}};
  std::string* sinks[2] = {&out.stdout_text, &out.stderr_text};
  char chunk[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Failed to wait for the output of {}: {}", state_->program, errno_text(errno));
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail("Failed to read the output of {}: {}", state_->program, errno_text(errno));
      if (got == 0) {
        fds[i].fd = -1;  // end of this stream; poll ignores negative fds
        continue;
      }
      sinks[i]->append(chunk, static_cast<size_t>(got));
    }
  }
  return out;
}

std::optional<ExitStatus> ChildProcess::try_wait() {
  if (!state_->control->try_reap()) return std::nullopt;
  return state_->control->status;
}

ExitStatus ChildProcess::wait() {
  state_->control->wait_exit(-1);
  return state_->control->status;
}

std::optional<ExitStatus> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  if (!state_->control->wait_exit(static_cast<int>(std::max<int64_t>(0, timeout.count())))) return std::nullopt;
  return state_->control->status;
}

void ChildProcess::kill(int signal_number) { state_->control->signal(signal_number); }

int ChildProcess::stdout_fd() const { return state_ ? state_->stdout_fd : -1; }
int ChildProcess::stderr_fd() const { return state_ ? state_->stderr_fd : -1; }

Result<RunOutput> run_to_completion(const SpawnOptions& options, std::chrono::milliseconds timeout) {
  auto child = ChildProcess::spawn(options);
  if (!child) return std::unexpected(child.error());
  child->close_stdin();  // nothing to feed: a reader of stdin sees its end at once

  RunOutput out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto left_ms = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
  };
  pollfd fds[2] = {{.fd = child->stdout_fd(), .events = POLLIN, .revents = 0},
                   {.fd = child->stderr_fd(), .events = POLLIN, .revents = 0}};
  std::string* sinks[2] = {&out.stdout_text, &out.stderr_text};
  char chunk[65536];
  while ((fds[0].fd >= 0 || fds[1].fd >= 0) && !out.timed_out) {
    int n = ::poll(fds, 2, left_ms());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("Failed to wait for the output of {}: {}", options.program, errno_text(errno));
    if (n == 0) {
      out.timed_out = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        fds[i].fd = -1;
        continue;
      }
      sinks[i]->append(chunk, static_cast<size_t>(got));
    }
  }
  if (!out.timed_out) {
    if (auto status = child->wait_for(std::chrono::milliseconds(left_ms()))) {
      out.status = *status;
      return out;
    }
    out.timed_out = true;
  }
  child->kill(SIGKILL);
  out.status = child->wait();
  return out;
}

void kill_all_children(std::chrono::milliseconds grace) {
  std::vector<std::shared_ptr<Control>> live;
  {
    std::lock_guard lock(registry().mutex);
    live = registry().live;
  }
  for (auto& c : live) c->signal(SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (auto& c : live) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (c->wait_exit(static_cast<int>(std::max<int64_t>(0, left.count())))) continue;
    c->signal(SIGKILL);
    c->wait_exit(-1);
  }
}

}  // namespace tavlet::platform
