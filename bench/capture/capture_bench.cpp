// What a user gets from a screen recording. A private 1920 x 1080 X server is
// redrawn 120 times a second by a painter thread (plain X11 fills, one atomic
// copy per redraw): a binary frame counter of big black and white blocks and a
// 640 x 360 animation. The painter notes the instant of every redraw. Each
// recording is decoded afterwards and every video frame's counter is read back
// from the blocks, which survive lossy compression, to count per frame slot:
//   late        the frame shows a drawing that had been replaced more than one
//               frame interval before the slot's instant (stale content),
//   ahead       the frame shows a drawing made more than one frame interval
//               after the slot's instant (a frame taken too late),
//   duplicated  the same counter as the frame before although a newer drawing
//               was on screen by the slot's instant,
//   frozen      (a whole recording) the counter stops changing for 0.25 s or
//               more while the painter kept drawing,
//   bar         frames that show any of the recorder bar: a 320 x 44 magenta
//               window at the bottom centre, marked to be left out of
//               recordings, that moves sideways twice a second.
// CPU per recorded second, in cores: the program (the process without the
// painter), the encoder (the FFmpeg child, from the start signal to its exit)
// and the X server (its share over the painter alone is printed beside).
//
//   capture_bench                 1080p30 and 1080p60 for 10 s, then 20 x 2 s at 30 fps
//   TAVLET_BENCH_SECONDS=20 TAVLET_BENCH_REPEATS=50 capture_bench
//   TAVLET_BENCH_VERBOSE=1 capture_bench   also lists each faulty frame
//
// Pin it for figures (the X server and FFmpeg inherit the affinity):
//   taskset -c 4,5,6 capture_bench
#include <dirent.h>
#include <fmt/format.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_engine.h"
#include "capture/capture_exclusion.h"
#include "capture/capture_services.h"
#include "capture/session_files.h"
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

constexpr uint64_t kPaintHz = 120;
constexpr const char* kPainterName = "bench-painter";
constexpr int kCounterBits = 20;
constexpr int kBlock = 64;  // side of one counter block, in pixels
constexpr int kAnimationWidth = 640;
constexpr int kAnimationHeight = 360;
constexpr int kAnimationTop = 2 * kBlock + 32;
constexpr int kPaintWidth = kCounterBits * kBlock;
constexpr int kPaintHeight = kAnimationTop + kAnimationHeight;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr unsigned long kScreenColour = 0x306030;
constexpr int kBarWidth = 320;
constexpr int kBarHeight = 44;
constexpr int kBarTop = kScreenHeight - kBarHeight - 60;
constexpr int kBarLeft = (kScreenWidth - kBarWidth) / 2;
constexpr int kBarTravel = 240;  // the bar moves between kBarLeft -/+ this
constexpr unsigned long kBarColour = 0xff00ff;
constexpr double kFrozenSecs = 0.25;
constexpr auto kArmedWait = std::chrono::milliseconds(500);  // the page's countdown, shortened
constexpr auto kShortRecording = std::chrono::milliseconds(2000);
constexpr uint32_t kShortRecordingFps = 30;

// Where the bar stands after its k-th move, relative to kBarLeft.
int bar_offset(size_t k) { return static_cast<int>(k % 5) * kBarTravel / 2 - kBarTravel; }

std::string load_average() {
  std::string text = read_text("/proc/loadavg");
  return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

// ---------------------------------------------------------------- the screen

// Redraws a full-screen window at kPaintHz on its own X connection, as an
// application would, and notes when each redraw reached the server. Everything
// is drawn into a pixmap first and put on screen with one copy, which the
// server carries out whole: no grab sees half a counter. Above it floats the
// bar, which the capture is asked to leave out.
class ScreenPainter {
 public:
  ScreenPainter() : drawn_ns_(size_t{1} << kCounterBits) {
    display_ = XOpenDisplay(nullptr);
    if (display_ != nullptr) thread_ = std::thread([this] { run(); });
  }
  ~ScreenPainter() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  ScreenPainter(const ScreenPainter&) = delete;
  ScreenPainter& operator=(const ScreenPainter&) = delete;

  bool ready() const { return display_ != nullptr; }
  // Redraws so far; counter n was drawn at drawn_ns(n) for n < drawn().
  size_t drawn() const { return count_.load(); }
  uint64_t drawn_ns(size_t n) const { return drawn_ns_[n]; }
  double cpu_secs() { return thread_cpu_secs(thread_.native_handle()); }

 private:
  void run() {
    pthread_setname_np(pthread_self(), kPainterName);
    const Window root = DefaultRootWindow(display_);
    const Window screen = plain_window(0, 0, kScreenWidth, kScreenHeight, kScreenColour);
    const Window bar = plain_window(kBarLeft, kBarTop, kBarWidth, kBarHeight, kBarColour);
    XSync(display_, False);
    set_capture_exclusion(bar, true);
    const Pixmap canvas = XCreatePixmap(display_, root, kPaintWidth, kPaintHeight, 24);
    GC gc = XCreateGC(display_, canvas, 0, nullptr);
    const uint64_t period = 1'000'000'000 / kPaintHz;
    const uint64_t first = platform::qpc_now_ns();
    for (size_t n = 0; running_ && n < drawn_ns_.size(); ++n) {
      platform::sleep_until_ns(first + n * period);
      fill(gc, canvas, 0x202020, 0, 0, kPaintWidth, kPaintHeight);
      draw_counter(gc, canvas, static_cast<uint32_t>(n));
      draw_animation(gc, canvas, n);
      XCopyArea(display_, canvas, screen, gc, 0, 0, kPaintWidth, kPaintHeight, 0, 0);
      if (n % (kPaintHz / 2) == 0) XMoveWindow(display_, bar, kBarLeft + bar_offset(n / (kPaintHz / 2)), kBarTop);
      XSync(display_, False);
      drawn_ns_[n] = platform::qpc_now_ns();
      count_.store(n + 1);
    }
    XFreeGC(display_, gc);
    XFreePixmap(display_, canvas);
    set_capture_exclusion(bar, false);
  }

  // A mapped window of one colour that no window manager handles.
  Window plain_window(int x, int y, int w, int h, unsigned long rgb) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = rgb;
    const Window window = XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(w),
                                        static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, window);
    return window;
  }

  void fill(GC gc, Drawable target, unsigned long rgb, int x, int y, int w, int h) {
    XSetForeground(display_, gc, rgb);
    XFillRectangle(display_, target, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
  }

  // Bit i (most significant first) is block i of the top row, white for 1;
  // the row below holds the complement, so every bit reads by comparison.
  void draw_counter(GC gc, Drawable target, uint32_t n) {
    for (int i = 0; i < kCounterBits; ++i) {
      const bool one = (n >> (kCounterBits - 1 - i)) & 1u;
      fill(gc, target, one ? 0xffffff : 0x000000, i * kBlock, 0, kBlock, kBlock);
      fill(gc, target, one ? 0x000000 : 0xffffff, i * kBlock, kBlock, kBlock, kBlock);
    }
  }

  // Sliding colour bars and a bouncing square: motion for the encoder.
  void draw_animation(GC gc, Drawable target, size_t n) {
    static constexpr unsigned long kColours[] = {0xc04040, 0x40c040, 0x4040c0, 0xc0c040, 0x40c0c0, 0xc040c0};
    constexpr int kBar = 80;
    const int shift = static_cast<int>(n * 6 % (kBar * std::size(kColours)));
    for (int x = -shift, i = 0; x < kAnimationWidth; x += kBar, ++i) {
      const int left = std::max(x, 0);
      const int right = std::min(x + kBar, kAnimationWidth);
      if (right > left)
        fill(gc, target, kColours[i % std::size(kColours)], left, kAnimationTop, right - left, kAnimationHeight);
    }
    constexpr int kSquare = 60;
    const auto bounce = [](size_t t, int span) {
      const int p = static_cast<int>(t % (2 * span));
      return p < span ? p : 2 * span - p;
    };
    fill(gc, target, 0xffffff, bounce(n * 7, kAnimationWidth - kSquare),
         kAnimationTop + bounce(n * 5, kAnimationHeight - kSquare), kSquare, kSquare);
  }

  Display* display_ = nullptr;
  std::vector<uint64_t> drawn_ns_;
  std::atomic<size_t> count_{0};
  std::atomic<bool> running_{true};
  std::thread thread_;
};

// ---------------------------------------------------------------- reading the video

constexpr int64_t kUnreadable = -1;

// The counter each frame shows: the counter strip shrunk to one grey pixel per
// block (an area average), read top row against bottom row.
std::optional<std::vector<int64_t>> read_counters(const std::string& video) {
  const std::string filter = fmt::format("crop={}:{}:0:0,scale={}:2:flags=area", kPaintWidth, 2 * kBlock, kCounterBits);
  auto run = run_tool("ffmpeg", {"-v", "error", "-i", video, "-vf", filter, "-fps_mode", "passthrough", "-f",
                                 "rawvideo", "-pix_fmt", "gray", "-"});
  if (!run.status.success()) return std::nullopt;
  const auto& bytes = run.stdout_text;
  constexpr size_t kFrameBytes = 2 * kCounterBits;
  std::vector<int64_t> counters;
  for (size_t at = 0; at + kFrameBytes <= bytes.size(); at += kFrameBytes) {
    int64_t value = 0;
    for (int i = 0; i < kCounterBits && value != kUnreadable; ++i) {
      const int top = static_cast<unsigned char>(bytes[at + i]);
      const int bottom = static_cast<unsigned char>(bytes[at + kCounterBits + i]);
      if (std::abs(top - bottom) < 96)
        value = kUnreadable;
      else
        value = value << 1 | (top > bottom ? 1 : 0);
    }
    counters.push_back(value);
  }
  return counters;
}

// The frames that show any of the bar: the band it moves in, read at full
// resolution, with a magenta pixel anywhere in it.
std::optional<std::vector<size_t>> frames_with_bar(const std::string& video) {
  const int left = kBarLeft - kBarTravel;
  const int width = kBarWidth + 2 * kBarTravel;
  const std::string filter = fmt::format("crop={}:{}:{}:{}", width, kBarHeight, left, kBarTop);
  auto run = run_tool("ffmpeg", {"-v", "error", "-i", video, "-vf", filter, "-fps_mode", "passthrough", "-f",
                                 "rawvideo", "-pix_fmt", "rgb24", "-"});
  if (!run.status.success()) return std::nullopt;
  const auto& bytes = run.stdout_text;
  const size_t frame_bytes = static_cast<size_t>(width) * kBarHeight * 3;
  std::vector<size_t> frames;
  for (size_t at = 0; at + frame_bytes <= bytes.size(); at += frame_bytes) {
    for (size_t p = at; p < at + frame_bytes; p += 3) {
      const auto r = static_cast<unsigned char>(bytes[p]);
      const auto g = static_cast<unsigned char>(bytes[p + 1]);
      const auto b = static_cast<unsigned char>(bytes[p + 2]);
      if (r > 160 && b > 160 && g < 110) {
        frames.push_back(at / frame_bytes);
        break;
      }
    }
  }
  return frames;
}

// ---------------------------------------------------------------- judging the frames

struct FrameTiming {
  size_t frames = 0;
  size_t unreadable = 0;
  size_t late = 0;
  size_t ahead = 0;
  size_t duplicated = 0;
  size_t faults_in_first_second = 0;  // frames of the first second late, ahead or duplicated
  size_t longest_repeat = 0;          // frames in the longest run of one counter
  double median_age_ms = 0;           // slot instant minus the shown drawing's instant
  double worst_age_ms = 0;
  std::string faults;  // " frame:kind:age ms" for each faulty frame, for TAVLET_BENCH_VERBOSE
};

double percent(size_t part, size_t whole) { return whole == 0 ? 0 : 100.0 * part / whole; }

FrameTiming judge_frames(const std::vector<int64_t>& counters, const ScreenPainter& painter, uint64_t start_ns,
                         uint64_t interval_ns) {
  FrameTiming timing;
  const size_t first_second = 1'000'000'000 / interval_ns;
  timing.frames = counters.size();
  const size_t drawn = painter.drawn();
  const auto when = [&](size_t n) { return n < drawn ? static_cast<double>(painter.drawn_ns(n)) : 1e30; };
  const double interval = static_cast<double>(interval_ns);
  std::vector<double> ages;
  size_t run = 0;
  for (size_t k = 0; k < counters.size(); ++k) {
    const int64_t c = counters[k];
    const bool repeat = k > 0 && c == counters[k - 1];
    run = repeat ? run + 1 : 1;
    timing.longest_repeat = std::max(timing.longest_repeat, run);
    if (c == kUnreadable || static_cast<size_t>(c) >= drawn) {
      ++timing.unreadable;
      continue;
    }
    const double slot = static_cast<double>(start_ns) + static_cast<double>(k) * interval;
    const double shown = when(static_cast<size_t>(c));
    const double replaced = when(static_cast<size_t>(c) + 1);
    const bool late = replaced + interval < slot;
    const bool ahead = shown > slot + interval;
    const bool duplicated = repeat && replaced <= slot;
    timing.late += late;
    timing.ahead += ahead;
    timing.duplicated += duplicated;
    if (late || ahead || duplicated) {
      timing.faults_in_first_second += k < first_second;
      timing.faults += fmt::format(" {}:{}{}{}:{:.1f}", k, late ? "L" : "", duplicated ? "D" : "", ahead ? "A" : "",
                                   (slot - shown) / 1e6);
    }
    ages.push_back((slot - shown) / 1e6);
  }
  if (!ages.empty()) {
    std::sort(ages.begin(), ages.end());
    timing.median_age_ms = ages[ages.size() / 2];
    timing.worst_age_ms = std::abs(ages.front()) > std::abs(ages.back()) ? ages.front() : ages.back();
  }
  return timing;
}

// ---------------------------------------------------------------- one recording

struct CpuUse {
  double program = 0;  // cores: the process without the painter
  double encoder = 0;
  double x_server = 0;
  std::map<std::string, double> threads;  // cores per program thread
};

struct Recording {
  std::string error;  // empty when it ran
  uint32_t fps = 0;
  double recorded_secs = 0;
  size_t expected_frames = 0;
  std::vector<size_t> bar_frames;  // the frames that show the bar
  FrameTiming timing;
  CpuUse cpu;
  bool frozen() const { return timing.longest_repeat >= static_cast<size_t>(kFrozenSecs * fps); }
};

// CPU counters read at one instant.
struct CpuSnapshot {
  double process = 0;
  double painter = 0;
  double reaped_children = 0;
  double encoder = 0;
  double x_server = 0;
  std::map<std::string, double> threads;

  static CpuSnapshot take(ScreenPainter& painter, std::optional<long> x_server, std::optional<long> encoder) {
    return {process_cpu_secs(),    painter.cpu_secs(),     reaped_children_cpu_secs(),
            pid_cpu_secs(encoder), pid_cpu_secs(x_server), own_thread_cpu()};
  }
};

std::map<std::string, double> thread_cores(const CpuSnapshot& from, const CpuSnapshot& to, double secs) {
  std::map<std::string, double> cores;
  for (const auto& [name, cpu] : to.threads) {
    auto before = from.threads.find(name);
    cores[name] = (cpu - (before == from.threads.end() ? 0 : before->second)) / secs;
  }
  return cores;
}

// `begin` at the start signal, `last` just before the stop (the threads still
// live), `end` once stop() returned (the encoder has been waited for).
CpuUse cpu_use(const CpuSnapshot& begin, const CpuSnapshot& last, const CpuSnapshot& end, double secs) {
  CpuUse use;
  use.program = ((end.process - begin.process) - (end.painter - begin.painter)) / secs;
  // The encoder's whole life ends in the reaped total; take away what it spent
  // before the start signal (start-up and the warm-up frame).
  use.encoder = ((end.reaped_children - begin.reaped_children) - begin.encoder) / secs;
  use.x_server = (last.x_server - begin.x_server) / secs;
  use.threads = thread_cores(begin, last, secs);
  return use;
}

Recording record(uint32_t fps, std::chrono::milliseconds length, ScreenPainter& painter, std::optional<long> x_server,
                 const std::string& session) {
  Recording result;
  result.fps = fps;
  CaptureEngine engine;
  if (!engine.start("display_0", fps, session)) {
    result.error = "the capture did not start";
    return result;
  }
  const auto encoder = child_named("ffmpeg");
  std::this_thread::sleep_for(kArmedWait);
  // The snapshot first: the start signal must follow its clock reading at once.
  const CpuSnapshot begin = CpuSnapshot::take(painter, x_server, encoder);
  const uint64_t start_ns = platform::qpc_now_ns();
  engine.begin_recording(start_ns);
  platform::sleep_until_ns(start_ns + static_cast<uint64_t>(length.count()) * 1'000'000);
  const CpuSnapshot last = CpuSnapshot::take(painter, x_server, encoder);
  const uint64_t stop_ns = platform::qpc_now_ns();
  engine.stop();
  const CpuSnapshot end = CpuSnapshot::take(painter, x_server, encoder);

  const uint64_t interval_ns = 1'000'000'000 / fps;
  result.recorded_secs = static_cast<double>(stop_ns - start_ns) / 1e9;
  result.expected_frames = (stop_ns - start_ns) / interval_ns;
  result.cpu = cpu_use(begin, last, end, result.recorded_secs);
  // The video as the engine leaves it at the stop; the program's finalisation
  // renames it later.
  const std::string video = session_file_path(session, kRecordingScreenFile);
  auto counters = read_counters(video);
  auto bar_frames = frames_with_bar(video);
  if (!counters || !bar_frames) {
    result.error = "the video could not be decoded";
    return result;
  }
  result.timing = judge_frames(*counters, painter, start_ns, interval_ns);
  result.bar_frames = *bar_frames;
  return result;
}

// X server cores while only the painter draws.
double x_server_idle_cores(std::optional<long> x_server) {
  const double before = pid_cpu_secs(x_server);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return (pid_cpu_secs(x_server) - before) / 2.0;
}

// ---------------------------------------------------------------- the summary

// The engine's log lines go to a file while the recordings run, so that the
// summary stays readable; progress goes to standard error.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& path) {
    std::fflush(stdout);
    saved_ = ::dup(1);
    if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::perror("capture_bench: engine log");
  }
  ~StdoutToFile() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  StdoutToFile(const StdoutToFile&) = delete;
  StdoutToFile& operator=(const StdoutToFile&) = delete;

 private:
  int saved_ = -1;
};

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void print_recording_row(const std::string& label, const Recording& r, double x_idle) {
  if (!r.error.empty()) {
    std::printf("  %-8s %s\n", label.c_str(), r.error.c_str());
    return;
  }
  const FrameTiming& t = r.timing;
  std::printf(
      "  %-8s %4zu/%-4zu %6.2f%% %6.2f%% %6.2f%% %6zu %6zu %5zu %7.1f/%-7.1f %7.3f %7.2f %8.2f %6.2f (+%.2f)\n",
      label.c_str(), t.frames, r.expected_frames, percent(t.late, t.frames), percent(t.duplicated, t.frames),
      percent(t.ahead, t.frames), t.faults_in_first_second, t.unreadable, r.bar_frames.size(), t.median_age_ms,
      t.worst_age_ms, r.cpu.program, r.cpu.encoder, r.cpu.program + r.cpu.encoder, r.cpu.x_server,
      r.cpu.x_server - x_idle);
}

void print_busiest_threads(const Recording& r) {
  std::vector<std::pair<double, std::string>> busy;
  for (const auto& [name, cores] : r.cpu.threads)
    if (cores >= 0.005 && !name.starts_with(kPainterName)) busy.emplace_back(cores, name);
  std::sort(busy.rbegin(), busy.rend());
  std::printf("  program threads at %u fps (cores):", r.fps);
  for (const auto& [cores, name] : busy) std::printf(" %s %.2f", name.c_str(), cores);
  std::printf("\n");
}

void print_goals(const Recording& r30, const Recording& r60) {
  const auto timing_met = [](const Recording& r) {
    return r.error.empty() && percent(r.timing.late, r.timing.frames) < 0.5 &&
           percent(r.timing.duplicated, r.timing.frames) < 0.5;
  };
  std::printf(
      "  goals: late and duplicated each < 0.5 %%: 30 fps %s, 60 fps %s; program+encoder < 1.5 cores at 60 fps: %s\n",
      verdict(timing_met(r30)), verdict(timing_met(r60)),
      verdict(r60.error.empty() && r60.cpu.program + r60.cpu.encoder < 1.5));
}

void print_repeats(const std::vector<Recording>& runs) {
  size_t frozen = 0;
  size_t failed = 0;
  std::string longest;
  for (const auto& r : runs) {
    if (!r.error.empty())
      ++failed;
    else if (r.frozen())
      ++frozen;
    longest += r.error.empty() ? fmt::format(" {}", r.timing.longest_repeat) : std::string(" x");
  }
  std::printf("\n%zu recordings of %.0f s at %u fps in a row: %zu frozen, %zu failed (goal: none frozen: %s)\n",
              runs.size(), kShortRecording.count() / 1000.0, kShortRecordingFps, frozen, failed,
              verdict(frozen == 0 && failed == 0));
  std::printf("  longest run of one counter per recording (frames; frozen from %d):%s\n",
              static_cast<int>(kFrozenSecs * kShortRecordingFps), longest.c_str());
  size_t late = 0, duplicated = 0, frames = 0, bar = 0;
  for (const auto& r : runs) {
    late += r.timing.late;
    duplicated += r.timing.duplicated;
    frames += r.timing.frames;
    bar += r.bar_frames.size();
  }
  std::printf("  over all: %zu frames, late %.2f %%, duplicated %.2f %%, showing the bar %zu\n", frames,
              percent(late, frames), percent(duplicated, frames), bar);
}

int env_int(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

void print_header(const std::string& seconds_text) {
  std::printf(
      "capture_bench: 1920x1080 private X server redrawn at %llu Hz (frame counter + %dx%d animation), libx264\n",
      static_cast<unsigned long long>(kPaintHz), kAnimationWidth, kAnimationHeight);
  std::printf("  load average at start: %s; recordings of %s\n", load_average().c_str(), seconds_text.c_str());
}

}  // namespace
}  // namespace tavlet::capture

int main() {
  using namespace tavlet::capture;
  const int seconds = env_int("TAVLET_BENCH_SECONDS", 10);
  const int repeats = env_int("TAVLET_BENCH_REPEATS", 20);
  XInitThreads();
  TempDir dir;
  // Keeps the application and FFmpeg logs out of the user's data folder.
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  PrivateDisplay display(fmt::format("{}x{}x24", kScreenWidth, kScreenHeight));
  if (!display.ready()) {
    std::fprintf(stderr, "capture_bench needs Xvfb: %s\n", display.error().c_str());
    return 1;
  }
  const auto x_server = child_named("Xvfb");
  ScreenPainter painter;
  if (!painter.ready()) {
    std::fprintf(stderr, "capture_bench cannot open the private display\n");
    return 1;
  }
  CaptureServices services;
  services.preferred_encoder = [] { return std::string("libx264"); };
  services.app_log = [](std::string_view) {};
  set_capture_services(services);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  print_header(fmt::format("{} s", seconds));
  double x_idle = 0;
  Recording r30;
  Recording r60;
  std::vector<Recording> runs;
  {
    StdoutToFile engine_log(dir.path() + "/engine.log");
    x_idle = x_server_idle_cores(x_server);
    const auto length = std::chrono::milliseconds(seconds * 1000);
    std::fprintf(stderr, "recording 1080p30 and 1080p60 for %d s each...\n", seconds);
    r30 = record(30, length, painter, x_server, dir.path() + "/r30");
    r60 = record(60, length, painter, x_server, dir.path() + "/r60");
    std::fprintf(stderr, "%d short recordings...\n", repeats);
    for (int i = 0; i < repeats; ++i)
      runs.push_back(
          record(kShortRecordingFps, kShortRecording, painter, x_server, dir.path() + fmt::format("/s{}", i)));
  }

  std::printf("\n  X server while only the painter draws: %.2f cores\n", x_idle);
  std::printf("  %-8s %-9s %7s %7s %7s %6s %6s %5s %-15s %7s %7s %8s %s\n", "", "frames", "late", "dup", "ahead",
              "1st s", "unread", "bar", "age ms med/max", "program", "encoder", "prog+enc", "X server (+over painter)");
  std::printf(
      "  (late: content replaced over one interval before its slot; dup: a repeat although the screen had\n"
      "   changed; ahead: content drawn over one interval after its slot; 1st s: such frames in the first\n"
      "   second; bar: frames showing the bar that is to be left out; age: slot instant minus the shown\n"
      "   drawing's instant; CPU in cores per recorded second)\n");
  print_recording_row("1080p30", r30, x_idle);
  print_recording_row("1080p60", r60, x_idle);
  if (std::getenv("TAVLET_BENCH_VERBOSE") != nullptr) {
    std::printf("  faulty frames (frame:Late/Dup/Ahead:age ms) at 30 fps:%s\n", r30.timing.faults.c_str());
    std::printf("  faulty frames at 60 fps:%s\n", r60.timing.faults.c_str());
    for (const Recording* r : {&r30, &r60}) {
      std::printf("  frames showing the bar at %u fps:", r->fps);
      for (size_t frame : r->bar_frames) std::printf(" %zu", frame);
      std::printf("\n");
    }
  }
  print_goals(r30, r60);
  print_busiest_threads(r30);
  print_busiest_threads(r60);
  print_repeats(runs);
  std::printf("  load average at end: %s\n", load_average().c_str());
  set_capture_services({});
  return 0;
}
