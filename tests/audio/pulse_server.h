#pragma once
// A private PulseAudio daemon for one test: its own runtime folder and socket,
// exactly the modules the test asks for, ended with the fixture. Also plays
// files into its sinks with paplay. Test helper only.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tavlet::testing_pulse {

inline bool program_exists(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= rest.size();) {
    const size_t colon = rest.find(':', at);
    const std::string dir = rest.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return false;
}

// Starts `argv` with `extra_env` added; -1 on failure.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                   bool quiet = true) {
  std::vector<std::string> env_strings(extra_env);
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  std::vector<char*> env;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> args(argv);
  std::vector<char*> arg_ptrs;
  for (auto& a : args) arg_ptrs.push_back(a.data());
  arg_ptrs.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, arg_ptrs[0], &actions, nullptr, arg_ptrs.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

inline int run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
  const pid_t pid = spawn(argv, extra_env);
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void end_child(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

class PulseServer {
 public:
  // `modules`: "module-null-sink sink_name=x ..." lines loaded at start.
  explicit PulseServer(const std::vector<std::string>& modules) {
    if (!program_exists("pulseaudio") || !program_exists("pactl")) {
      problem_ = "pulseaudio/pactl are not installed";
      return;
    }
    char pattern[] = "/tmp/tavlet_pulse_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    socket_ = dir_ + "/native";
    std::vector<std::string> argv = {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n",
                                     "--disable-shm=yes",
                                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
    for (const auto& m : modules) argv.push_back("--load=" + m);
    pid_ = spawn(argv, env());
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      if (run({"pactl", "info"}, client_env()) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    problem_ = "the private PulseAudio daemon did not start";
  }
  ~PulseServer() {
    for (pid_t p : players_) end_child(p);
    end_child(pid_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  const std::string& problem() const { return problem_; }  // empty when running
  std::string address() const { return "unix:" + socket_; }

  bool pactl(std::vector<std::string> args) {
    args.insert(args.begin(), "pactl");
    return run(args, client_env()) == 0;
  }
  // The environment a client of this server needs.
  std::vector<std::string> client_env() const {
    auto e = env();
    e.push_back("PULSE_SERVER=" + address());
    return e;
  }

  // Stops the whole server for `duration`, as a device or a server that
  // stalls does: nothing is captured, played or delivered meanwhile.
  void stall(std::chrono::milliseconds duration) {
    ::kill(pid_, SIGSTOP);
    std::this_thread::sleep_for(duration);
    ::kill(pid_, SIGCONT);
  }

  // Plays `file` into `sink` in the background until the fixture ends.
  void play(const std::string& file, const std::string& sink) {
    players_.push_back(spawn({"paplay", "--device=" + sink, file}, client_env()));
  }

 private:
  std::vector<std::string> env() const {
    return {"XDG_RUNTIME_DIR=" + dir_, "PULSE_RUNTIME_PATH=" + dir_ + "/pulse", "HOME=" + dir_,
            "PULSE_STATE_PATH=" + dir_ + "/state"};
  }
  std::string dir_;
  std::string socket_;
  std::string problem_;
  pid_t pid_ = -1;
  std::vector<pid_t> players_;
};

}  // namespace tavlet::testing_pulse
