// A picture-and-sound stimulus for measuring how recordings line up: a window
// that turns from black to white and a beep that starts at the same instants,
// played through pacat with a low latency so that the sound itself is on time.
//
//   av_stimulus --geometry WxH+X+Y --device SINK --events 0.6,1.43,... [--hum]
//
// It maps an override-redirect window (above every managed window) and starts
// pacat; with --hum a quiet 200 Hz tone plays from then on. It prints "ready"
// once both are up. A line "go" on standard input starts the events, each
// given in seconds after the "go": "flash NS" is printed for each, NS being
// the instant it was due on the monotonic clock, and "done" after the last.
// End of input (or "quit") ends the stimulus.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48'000;
constexpr double kBeepSecs = 0.1;
constexpr double kFlashSecs = 0.15;
// How far ahead of its time a sample is written: pacat's own latency, so it
// is heard at its time rather than one latency late.
constexpr double kAudioLeadSecs = 0.02;

double secs_since(Clock::time_point origin) {
  return std::chrono::duration<double>(Clock::now() - origin).count();
}

struct Options {
  int width = 640, height = 360, x = 100, y = 100;
  std::string device;
  std::vector<double> events;
  bool hum = false;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--hum") {
      options.hum = true;
    } else if (arg == "--geometry" && has_value) {
      if (std::sscanf(argv[++i], "%dx%d+%d+%d", &options.width, &options.height, &options.x, &options.y) != 4) {
        return false;
      }
    } else if (arg == "--device" && has_value) {
      options.device = argv[++i];
    } else if (arg == "--events" && has_value) {
      const std::string list = argv[++i];
      for (size_t at = 0; at < list.size();) {
        const size_t comma = list.find(',', at);
        options.events.push_back(std::strtod(list.substr(at, comma - at).c_str(), nullptr));
        at = comma == std::string::npos ? list.size() : comma + 1;
      }
    } else {
      return false;
    }
  }
  return !options.device.empty() && !options.events.empty();
}

// The sound, and the instant (on the steady clock) the events are counted from.
class Sound {
 public:
  Sound(const Options& options, Clock::time_point origin) : options_(options), origin_(origin) {}

  bool start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);  // about 10 ms: no backlog hidden in the pipe
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string device = "--device=" + options_.device;
    std::vector<std::string> args = {"pacat", "--playback", device, "--format=float32le", "--rate=48000",
                                     "--channels=2", "--latency-msec=20", "--client-name=av_stimulus"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, "pacat", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
      ::close(fds[1]);
      return false;
    }
    fd_ = fds[1];
    thread_ = std::thread([this] { run(); });
    return true;
  }

  void set_go(double go_secs) { go_secs_ = go_secs; }

  ~Sound() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  float sample_at(double t) const {
    const double go = go_secs_.load();
    if (go >= 0) {
      for (double e : options_.events) {
        if (t >= go + e && t < go + e + kBeepSecs) return static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * t));
      }
    }
    return options_.hum ? static_cast<float>(0.03 * std::sin(2 * std::numbers::pi * 200.0 * t)) : 0.0f;
  }

  void run() {
    int64_t frames = 0;  // frames written, counted from the origin
    std::vector<float> chunk;
    while (!stop_) {
      const auto due = static_cast<int64_t>((secs_since(origin_) + kAudioLeadSecs) * kRate);
      // Held up (pacat connecting, a stall): what is late is skipped, so every
      // sample plays at its time or not at all.
      if (due > frames + kRate / 25) frames = due - kRate / 100;
      chunk.clear();
      for (; frames < due; ++frames) {
        const float v = sample_at(static_cast<double>(frames) / kRate);
        chunk.push_back(v);
        chunk.push_back(v);
      }
      const char* bytes = reinterpret_cast<const char*>(chunk.data());
      size_t left = chunk.size() * sizeof(float);
      while (left > 0 && !stop_) {
        const ssize_t n = ::write(fd_, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        left -= static_cast<size_t>(n);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  const Options& options_;
  Clock::time_point origin_;
  std::atomic<double> go_secs_{-1.0};
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

void paint(Display* display, Window window, bool white) {
  XSetWindowBackground(display, window, white ? WhitePixel(display, DefaultScreen(display))
                                              : BlackPixel(display, DefaultScreen(display)));
  XRaiseWindow(display, window);
  XClearWindow(display, window);
  XSync(display, False);
}

// A line from standard input when one is ready; "" when none, "quit" at its end.
std::string poll_line(std::string& pending) {
  pollfd fd{0, POLLIN, 0};
  if (::poll(&fd, 1, 0) > 0) {
    char buffer[256];
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) return "quit";
    pending.append(buffer, static_cast<size_t>(n));
  }
  const size_t newline = pending.find('\n');
  if (newline == std::string::npos) return "";
  std::string line = pending.substr(0, newline);
  pending.erase(0, newline + 1);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: av_stimulus --geometry WxH+X+Y --device SINK --events S,S,... [--hum]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "av_stimulus: cannot open the display\n");
    return 1;
  }
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  const Window window = XCreateWindow(display, DefaultRootWindow(display), options.x, options.y,
                                      static_cast<unsigned>(options.width), static_cast<unsigned>(options.height), 0,
                                      CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel, &attributes);
  XStoreName(display, window, "av_stimulus");
  XMapRaised(display, window);
  paint(display, window, false);

  const Clock::time_point origin = Clock::now();
  Sound sound(options, origin);
  if (!sound.start()) {
    std::fprintf(stderr, "av_stimulus: cannot start pacat\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  double go = -1;
  size_t next = 0;     // the next event to start
  bool white = false;  // the window shows an event
  double white_until = 0;
  std::string pending;
  for (;;) {
    const std::string line = poll_line(pending);
    if (line == "quit") break;
    const double now = secs_since(origin);
    if (line == "go" && go < 0) {
      go = now;
      sound.set_go(go);
    }
    if (go >= 0 && next < options.events.size() && now >= go + options.events[next]) {
      paint(display, window, true);
      // The instant the event was due, on the monotonic clock the program's
      // recorders use: the test reads each capture's errors against it.
      const auto due = origin + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(go + options.events[next]));
      std::printf("flash %lld\n", static_cast<long long>(
                                      std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count()));
      std::fflush(stdout);
      white = true;
      white_until = go + options.events[next] + kFlashSecs;
      ++next;
    }
    if (white && now >= white_until) {
      paint(display, window, false);
      white = false;
      if (next == options.events.size()) {
        std::printf("done\n");
        std::fflush(stdout);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}
