// CPU per recorded second of the two ways the screen reaches a recording, side
// by side on the same picture: X11 (XShm with damage, on a private 1920 x 1080
// Xvfb whose whole screen a painter thread redraws 30 times a second) and a
// Wayland desktop's screen-cast portal (the suite's portal sharing a PipeWire
// test source, 1920 x 1080 BGRx at 30 fps). Both record 1080p at 30 fps with
// the real engine and FFmpeg. In cores per recorded second: the program (this
// process without the painter), the encoder (FFmpeg) and the producer (the X
// server; PipeWire's daemon and the source), then the program's ratio of the
// portal path to the X11 path.
//
//   tests/support/with_pipewire_env build/bench/capture/cast_capture_bench
//   TAVLET_BENCH_SECONDS=20 ...   longer takes (default 10)
#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "capture/capture_engine.h"
#include "capture/capture_services.h"
#include "capture_test_support.h"
#include "cpu_clocks.h"
#include "platform/clock.h"
#include "platform/precise_sleep.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#undef Status
#undef None
#undef Bool

namespace tavlet::capture {
namespace {

constexpr uint32_t kFps = 30;

// A process id the PipeWire test environment exports.
std::optional<long> env_pid(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || std::atol(text) <= 0) return std::nullopt;
  return std::atol(text);
}

// Fills the whole screen 30 times a second in two nearly equal greens, so that
// every grab finds the whole screen changed, as the test source sends a whole
// new picture each frame.
class Painter {
 public:
  Painter() {
    display_ = XOpenDisplay(nullptr);
    if (display_ != nullptr) thread_ = std::thread([this] { run(); });
  }
  ~Painter() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ready() const { return display_ != nullptr; }
  double cpu_secs() { return thread_cpu_secs(thread_.native_handle()); }

 private:
  void run() {
    const Window root = DefaultRootWindow(display_);
    GC gc = XCreateGC(display_, root, 0, nullptr);
    uint64_t next = platform::qpc_now_ns();
    for (unsigned long k = 0; running_; ++k) {
      XSetForeground(display_, gc, k % 2 == 0 ? 0x00ff00 : 0x00fe00);
      XFillRectangle(display_, root, gc, 0, 0, 1920, 1080);
      XSync(display_, 0);
      next += 1'000'000'000ull / kFps;
      platform::sleep_until_ns(next);
    }
    XFreeGC(display_, gc);
  }

  Display* display_ = nullptr;
  std::thread thread_;
  std::atomic<bool> running_{true};
};

struct Figures {
  std::string error;
  double recorded_secs = 0;
  double program = 0;
  double encoder = 0;
  double producer = 0;
};

// One take of `seconds`; `producer_cpu` reads the producer's CPU seconds and
// `painter_cpu` the painter's (left out of the program's).
template <class ProducerCpu, class PainterCpu>
Figures record(double seconds, const std::string& folder, ProducerCpu producer_cpu, PainterCpu painter_cpu) {
  Figures figures;
  CaptureEngine engine;
  if (auto started = engine.start("display_0", kFps, folder); !started) {
    figures.error = started.error();
    return figures;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double program0 = process_cpu_secs() - painter_cpu();
  const double encoder0 = reaped_children_cpu_secs();
  const double producer0 = producer_cpu();
  const uint64_t began = platform::qpc_now_ns();
  engine.begin_recording(began);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double producer1 = producer_cpu();
  engine.stop();
  figures.recorded_secs = static_cast<double>(platform::qpc_now_ns() - began) / 1e9;
  figures.program = (process_cpu_secs() - painter_cpu() - program0) / figures.recorded_secs;
  figures.encoder = (reaped_children_cpu_secs() - encoder0) / figures.recorded_secs;
  figures.producer = (producer1 - producer0) / figures.recorded_secs;
  return figures;
}

void print(const char* path, const Figures& f, const char* producer) {
  if (!f.error.empty()) {
    fmt::print("{:<8} failed: {}\n", path, f.error);
    return;
  }
  fmt::print("{:<8} {:6.1f} s  program {:.3f}  encoder {:.3f}  {} {:.3f}\n", path, f.recorded_secs, f.program,
             f.encoder, producer, f.producer);
}

int run() {
  const char* seconds_text = std::getenv("TAVLET_BENCH_SECONDS");
  const double seconds = seconds_text != nullptr ? std::max(0.5, std::atof(seconds_text)) : 10.0;
  CaptureServices services;
  services.find_ffmpeg = [] { return std::string("ffmpeg"); };
  services.preferred_encoder = [] { return std::string("libx264"); };
  services.app_log = [](std::string_view) {};
  set_capture_services(std::move(services));
  const std::string load = read_text("/proc/loadavg");
  fmt::print("cast_capture_bench: 1920x1080 at {} fps, {:.0f} s a take, load {}", kFps, seconds, load);
  fmt::print("(CPU in cores per recorded second)\n");

  TempDir dir;
  Figures x11;
  {
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("XDG_SESSION_TYPE", "x11", 1);
    PrivateDisplay display("1920x1080x24");
    if (!display.ready()) {
      fmt::print("X11: no private X server: {}\n", display.error());
      return 1;
    }
    Painter painter;
    if (!painter.ready()) return 1;
    const auto server = child_named("Xvfb");
    x11 = record(seconds, dir.path() + "/x11", [&] { return pid_cpu_secs(server); }, [&] { return painter.cpu_secs(); });
  }
  print("X11", x11, "X server");

  ::setenv("XDG_SESSION_TYPE", "wayland", 1);
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  const std::optional<long> pipewire = env_pid("TAVLET_PIPEWIRE_PID");
  const std::optional<long> source = env_pid("TAVLET_TEST_SOURCE_PID");
  const Figures cast = record(
      seconds, dir.path() + "/cast", [&] { return pid_cpu_secs(pipewire) + pid_cpu_secs(source); },
      [] { return 0.0; });
  print("portal", cast, "PipeWire + source");
  if (!x11.error.empty() || !cast.error.empty()) return 1;
  fmt::print("program portal / X11: {:.2f}\n", x11.program > 0 ? cast.program / x11.program : 0.0);
  return 0;
}

}  // namespace
}  // namespace tavlet::capture

int main() { return tavlet::capture::run(); }
