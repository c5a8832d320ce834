#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/thread_name.h"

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

// What the new child does between its start and the program it runs. It
// shares the spawner's memory until then (the spawner waits), so it only
// makes system calls and writes nothing but `error`.
struct ChildPlan {
  // One of the three standard streams: a descriptor to place there, a file
  // to open there, or (neither) the parent's own.
  struct Stream {
    int fd = -1;
    const char* open_path = nullptr;
    int open_flags = 0;
  };
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  Stream streams[3];
  const char* working_dir = nullptr;
  int nice = 0;  // the starting thread's, or the background's when lower
  int parent_death_signal = SIGTERM;  // 0: none
  pid_t parent = -1;
  int error = 0;  // set by the child when a step failed; it then exits
};

[[noreturn]] void child_failed(ChildPlan& plan, int error) {
  plan.error = error == 0 ? EINVAL : error;
  ::_exit(127);
}

int run_child(void* arg) {
  ChildPlan& plan = *static_cast<ChildPlan*>(arg);
  // The child ends with the program, however the program ends. The signal
  // follows the thread that started the child: the spawner, which lives as
  // long as the process. FFmpeg stops at SIGTERM and closes its file properly.
  if (plan.parent_death_signal != 0 && ::prctl(PR_SET_PDEATHSIG, plan.parent_death_signal) != 0) {
    child_failed(plan, errno);
  }
  if (::getppid() != plan.parent) child_failed(plan, ESRCH);  // the program died while this started
  // Default handling for every signal, whatever this process ignores (SIGPIPE).
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &defaults, nullptr);
  }
  // Sources lifted above the standard numbers, so placing one stream never
  // overwrites another's source.
  for (auto& stream : plan.streams) {
    if (stream.fd >= 0 && stream.fd <= 2) {
      stream.fd = ::fcntl(stream.fd, F_DUPFD_CLOEXEC, 3);
      if (stream.fd < 0) child_failed(plan, errno);
    }
  }
  for (int target = 0; target < 3; ++target) {
    const ChildPlan::Stream& stream = plan.streams[target];
    int fd = stream.fd;
    if (stream.open_path != nullptr) {
      fd = ::open(stream.open_path, stream.open_flags | O_CLOEXEC, 0644);
      if (fd < 0) child_failed(plan, errno);
    }
    if (fd < 0) continue;
    if (fd == target) {
      if (::fcntl(fd, F_SETFD, 0) != 0) child_failed(plan, errno);
    } else if (::dup2(fd, target) < 0) {
      child_failed(plan, errno);
    }
  }
  // Only the three standard streams reach the program, whatever other threads opened.
  if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
    for (int fd = 3; fd < 65536; ++fd) ::close(fd);
  }
  if (plan.working_dir != nullptr && ::chdir(plan.working_dir) != 0) child_failed(plan, errno);
  // The priority of the thread that asked for the child, not the spawner's.
  if (::getpriority(PRIO_PROCESS, 0) != plan.nice) (void)::setpriority(PRIO_PROCESS, 0, plan.nice);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(plan.path, plan.argv, plan.envp);
  child_failed(plan, errno);
}

// The one thread every child is started from. It never ends before the
// process does, so the parent-death signal reaches children only when the
// program itself ends (a worker that started one and then ended would
// otherwise take it along). All signals stay blocked on it: a child starts
// with them blocked and sets its own handling before it unblocks them.
class Spawner {
 public:
  // Never destroyed: children may start during exit. Null when the thread
  // could not be started.
  static Spawner* instance() {
    static Spawner* spawner = start();
    return spawner;
  }

  // Runs `job` on the spawner thread and waits for it; false when the
  // thread could not be started.
  static bool run(const std::function<void()>& job) {
    Spawner* spawner = instance();
    if (spawner == nullptr) return false;
    Job pending{&job};
    std::unique_lock lock(spawner->mutex_);
    spawner->jobs_.push_back(&pending);
    spawner->wake_.notify_one();
    spawner->done_.wait(lock, [&] { return pending.done; });
    return true;
  }

 private:
  struct Job {
    const std::function<void()>* body;
    bool done = false;
  };
  static Spawner* start() {
    auto* spawner = new Spawner();
    try {
      std::thread([spawner] { spawner->loop(); }).detach();
    } catch (const std::system_error&) {
      delete spawner;
      return nullptr;
    }
    return spawner;
  }

  void loop() {
    set_current_thread_name("tavlet-spawner");
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return !jobs_.empty(); });
      Job* job = jobs_.front();
      jobs_.pop_front();
      lock.unlock();
      (*job->body)();
      lock.lock();
      job->done = true;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job*> jobs_;
};

// Started while the program starts, on its main thread, so that the spawner
// has the program's own priority: a thread inherits its creator's, and a
// child can be given a lower priority than its starter's but not a higher one.
[[maybe_unused]] const Spawner* const kSpawnerAtStart = Spawner::instance();

// Starts the child described by `plan`; spawner thread only. The child runs
// on a stack of its own in this process's memory while this thread waits
// for it to run its program (or fail): no copy of the program's memory is
// made, however large it is. Its pid, or -1 with errno set; `plan.error` is
// set when the child failed before its program ran.
pid_t start_child(ChildPlan& plan) {
  constexpr size_t kChildStackBytes = 256 * 1024;
  static char* const stack = new char[kChildStackBytes];
  char* top = stack + kChildStackBytes;
  top -= reinterpret_cast<uintptr_t>(top) % 16;
  return ::clone(run_child, top, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
}

Status set_stream(ChildPlan::Stream& stream, StdioMode mode, int target_fd, PipePair& pipe, bool parent_writes,
                  size_t pipe_size_bytes, const std::string& log_file_path) {
  switch (mode) {
    case StdioMode::Null:
      stream.open_path = "/dev/null";
      stream.open_flags = target_fd == 0 ? O_RDONLY : O_WRONLY;
      break;
    case StdioMode::Pipe:
      if (auto made = make_pipe(pipe, parent_writes, pipe_size_bytes); !made) return made;
      stream.fd = pipe.child;
      break;
    case StdioMode::Inherit:
      break;
    case StdioMode::AppendToFile:
      if (target_fd == 0) return fail("Standard input cannot be appended to a file");
      if (log_file_path.empty()) return fail("No log file given for the child's output");
      stream.open_path = log_file_path.c_str();
      stream.open_flags = O_WRONLY | O_APPEND | O_CREAT;
      break;
  }
  return ok();
}

// The program to run: `program` itself when it names a path, else the first
// executable file of that name in PATH (as a shell would find it).
std::optional<std::string> program_path(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr && *path != '\0' ? path : "/bin:/usr/bin";
  while (true) {
    const size_t end = dirs.find(':');
    std::string dir(dirs.substr(0, end));
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + program;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(end + 1);
  }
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

  ChildPlan plan;
  PipePair in_pipe, out_pipe, err_pipe;
  if (auto s = set_stream(plan.streams[0], options.stdin_mode, 0, in_pipe, true, options.pipe_size_bytes, {}); !s) {
    return std::unexpected(s.error());
  }
  if (auto s = set_stream(plan.streams[1], options.stdout_mode, 1, out_pipe, false, options.pipe_size_bytes,
                          options.log_file_path);
      !s) {
    return std::unexpected(s.error());
  }
  if (auto s = set_stream(plan.streams[2], options.stderr_mode, 2, err_pipe, false, 0, options.log_file_path); !s) {
    return std::unexpected(s.error());
  }
  if (options.working_dir) plan.working_dir = options.working_dir->c_str();
  // A thread's priority is its own on Linux; the child takes the asking thread's.
  errno = 0;
  const int caller_nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
  plan.nice = errno == 0 ? caller_nice : 0;
  constexpr int kBackgroundNice = 10;
  if (options.background_priority) plan.nice = std::max(plan.nice, kBackgroundNice);
  // A pipe's writing end is only in this process: it closes when the process goes.
  if (options.ends_with_its_input && options.stdin_mode == StdioMode::Pipe) plan.parent_death_signal = 0;
  if (options.killed_with_program) plan.parent_death_signal = SIGKILL;

  const std::optional<std::string> path = program_path(options.program);
  if (!path) return fail("Failed to start {}: {}", options.program, errno_text(ENOENT));
  plan.path = path->c_str();

  std::vector<std::string> argv_text;
  argv_text.reserve(options.args.size() + 1);
  argv_text.push_back(options.program);
  argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  plan.argv = argv.data();

  std::vector<std::string> env_text = child_environment(options.env_overrides);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  plan.envp = envp.data();
  plan.parent = ::getpid();

  pid_t pid = -1;
  int start_error = 0;
  const bool ran = Spawner::run([&] {
    pid = start_child(plan);
    if (pid < 0) start_error = errno;
  });
  if (!ran) return fail("Failed to start {}: no thread to start it from", options.program);
  if (pid < 0) return fail("Failed to start {}: {}", options.program, errno_text(start_error));
  if (plan.error != 0) {
    // The child ended before its program ran; reap it here.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return fail("Failed to start {}: {}", options.program, errno_text(plan.error));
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
