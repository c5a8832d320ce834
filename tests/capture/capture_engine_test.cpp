// Real recordings under the test display through the real FFmpeg: frame count,
// size and format of the screen video (raw_screen.recording.mp4, which the
// finalisation turns into raw_screen.mp4), the pause cut out, "timer-tick",
// the manifest, a dying encoder, and the start errors.
#include "capture/capture_engine.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <regex>
#include <thread>

#include "base/events.h"
#include "capture/capture_services.h"
#include "capture/capture_sources.h"
#include "capture_test_support.h"
#include "platform/clock.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#undef Status
#undef None
#undef Bool

namespace tavlet::capture {
namespace {

using namespace std::chrono_literals;

struct VideoFacts {
  std::string codec;
  std::string pix_fmt;
  int width = 0;
  int height = 0;
  int frames = -1;
};

int to_int(std::string_view text) {
  int value = -1;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

VideoFacts probe_video(const std::string& path) {
  auto run = run_tool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                  "stream=codec_name,pix_fmt,width,height,nb_read_frames", "-of",
                                  "default=noprint_wrappers=1", path});
  VideoFacts facts;
  std::smatch match;
  const std::string& out = run.stdout_text;
  if (std::regex_search(out, match, std::regex("codec_name=(\\w+)"))) facts.codec = match[1];
  if (std::regex_search(out, match, std::regex("pix_fmt=(\\w+)"))) facts.pix_fmt = match[1];
  if (std::regex_search(out, match, std::regex("width=(\\d+)"))) facts.width = to_int(match[1].str());
  if (std::regex_search(out, match, std::regex("height=(\\d+)"))) facts.height = to_int(match[1].str());
  if (std::regex_search(out, match, std::regex("nb_read_frames=(\\d+)"))) facts.frames = to_int(match[1].str());
  return facts;
}

// Children of this test process with the given command name, by pid.
std::vector<int> children_named(const std::string& command) {
  std::vector<int> pids;
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_text(entry.path().string() + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(" + command + ")") == std::string::npos) continue;
    // Fields after the name: state, then the parent's pid.
    std::string rest = stat.substr(close + 2);
    size_t space = rest.find(' ');
    std::string ppid = rest.substr(space + 1, rest.find(' ', space + 1) - space - 1);
    if (ppid == self) pids.push_back(to_int(entry.path().filename().string()));
  }
  return pids;
}

std::vector<int> ffmpeg_children() { return children_named("ffmpeg"); }

// Captures standard output (the engine's progress lines) for one test; always released.
class StdoutCapture {
 public:
  StdoutCapture() { testing::internal::CaptureStdout(); }
  ~StdoutCapture() {
    if (!taken_) testing::internal::GetCapturedStdout();
  }
  std::string take() {
    taken_ = true;
    return testing::internal::GetCapturedStdout();
  }

 private:
  bool taken_ = false;
};

class CaptureEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.ready()) GTEST_SKIP() << "needs Xvfb: " << display_.error();
    // FFmpeg's log file goes into the temporary folder.
    ::setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    set_services("ffmpeg");
    set_event_sink([this](std::string name, std::string payload) {
      std::lock_guard lock(mutex_);
      if (name == "timer-tick") ticks_.push_back(payload);
    });
  }
  void TearDown() override {
    set_event_sink({});
    set_capture_services({});
  }

  void set_services(const std::string& ffmpeg) {
    CaptureServices services;
    services.find_ffmpeg = [ffmpeg] { return ffmpeg; };
    services.preferred_encoder = [] { return std::string("libx264"); };
    services.app_log = [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      app_log_.emplace_back(line);
    };
    services.update_tray_timer = [this](uint64_t secs) {
      std::lock_guard lock(mutex_);
      tray_.push_back(secs);
    };
    set_capture_services(std::move(services));
  }
  std::vector<std::string> ticks() {
    std::lock_guard lock(mutex_);
    return ticks_;
  }
  std::vector<std::string> app_log() {
    std::lock_guard lock(mutex_);
    return app_log_;
  }
  std::string session(const std::string& name) { return dir_.path() + "/" + name; }

  PrivateDisplay display_{"400x300x24"};  // small frames keep the encoder light on a busy machine
  TempDir dir_;
  TempDir data_home_;
  std::mutex mutex_;
  std::vector<std::string> ticks_;
  std::vector<std::string> app_log_;
  std::vector<uint64_t> tray_;
};

struct PausedRecording {
  std::string out;  // the engine's progress lines
  uint64_t elapsed = 0;
  double wall_secs = 0;
  int written = -1;
  double recorded_secs = 0;
  int expected = 0;  // frames the recorded time calls for at 20 fps
};

// Armed for a second (the page's countdown), then 1 s recorded, 1 s paused, 1 s recorded.
PausedRecording record_with_pause(const std::string& folder) {
  PausedRecording run;
  CaptureEngine engine;
  StdoutCapture capture;
  if (!engine.start("display_0", 20, folder)) return run;
  EXPECT_TRUE(engine.is_active());
  EXPECT_FALSE(engine.is_recording());
  std::this_thread::sleep_for(1000ms);
  const uint64_t began_ns = platform::qpc_now_ns();
  engine.begin_recording(began_ns);
  std::this_thread::sleep_for(1000ms);
  engine.set_paused(true);
  std::this_thread::sleep_for(1000ms);
  engine.set_paused(false);
  std::this_thread::sleep_for(1050ms);
  run.wall_secs = static_cast<double>(platform::qpc_now_ns() - began_ns) / 1e9;
  run.elapsed = engine.stop();
  EXPECT_EQ(engine.stop(), run.elapsed);  // a second stop joins nothing and answers the same
  EXPECT_FALSE(engine.is_active());
  run.out = capture.take();
  std::smatch match;
  if (std::regex_search(run.out, match, std::regex(R"(\[CaptureEngine\] Perfect CFR capture completed: (\d+) frames \(([\d.]+)s of video\) over ([\d.]+)s real time -> '(.*)')"))) {
    run.written = to_int(match[1].str());
    run.recorded_secs = std::stod(match[3].str());
    run.expected = static_cast<int>(run.recorded_secs * 20);
    EXPECT_EQ(match[4].str(), folder + "/raw_screen.recording.mp4");
  }
  return run;
}

TEST_F(CaptureEngineTest, RecordsAtAConstantRateWithThePauseCutOut) {
  std::filesystem::create_directories(data_home_.path() + "/com.tavlet.app");
  const platform::GrabRect rect = capture_rect_from(monitor_rect_for_source("display_0"));
  std::string folder = session("Recording_1");
  PausedRecording run = record_with_pause(folder);
  if (run.written >= 0 && run.written < run.expected - 5) {
    // The encoder did not keep up in real time: on a heavily loaded machine
    // FFmpeg can stall for seconds. One more try before judging the writer.
    std::cout << "encoder fell behind (" << run.written << " of " << run.expected << " frames); recording again\n";
    {
      std::lock_guard lock(mutex_);
      ticks_.clear();
      tray_.clear();
      app_log_.clear();
    }
    folder = session("Recording_2");
    run = record_with_pause(folder);
  }
  ASSERT_GE(run.written, 0) << run.out;

  // About 2 s recorded in about 3 s of wall time: the pause is cut out (the
  // sleeps of a busy machine overrun, so the bounds leave room).
  EXPECT_GE(run.recorded_secs, 2.0);
  EXPECT_LE(run.recorded_secs, run.wall_secs - 0.8) << "wall " << run.wall_secs << "\n" << run.out;
  // One frame per 50 ms of recorded time: the writer's count sits at most 5
  // below the time's count (the top-up limit) and at most one frame above it
  // (the frame written at the grid point just before the stop).
  EXPECT_GE(run.written, run.expected - 5) << run.out;
  EXPECT_LE(run.written, run.expected + 1) << run.out;

  // Whole recorded seconds: one tick per new count, the last one what stop answers.
  EXPECT_EQ(run.elapsed, static_cast<uint64_t>(run.recorded_secs));
  auto tick_texts = ticks();
  ASSERT_FALSE(tick_texts.empty());
  EXPECT_EQ(tick_texts.back(), fmt::format(R"({{"duration_secs":{}}})", run.elapsed));
  if (run.elapsed == 2) {
    EXPECT_EQ(tick_texts, (std::vector<std::string>{R"({"duration_secs":1})", R"({"duration_secs":2})"}));
  }
  EXPECT_EQ(tray_.size(), tick_texts.size());
  EXPECT_NE(run.out.find("[CaptureEngine] FFmpeg process completed: ExitStatus(ExitStatus(0))"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("session initialized successfully."), std::string::npos) << run.out;

  VideoFacts video = probe_video(folder + "/raw_screen.recording.mp4");
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.pix_fmt, "yuv420p");
  EXPECT_EQ(video.width, rect.width);
  EXPECT_EQ(video.height, rect.height);
  EXPECT_EQ(video.width % 2, 0);
  EXPECT_EQ(video.height % 2, 0);
  EXPECT_EQ(video.frames, run.written);

  std::string manifest = read_text(folder + "/capture_manifest.json");
  EXPECT_TRUE(std::regex_match(
      manifest, std::regex(R"(\{"created_at":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00","fps":20,"raw_video":"raw_screen.mp4","source_id":"display_0"\})")))
      << manifest;
  auto log = app_log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "Initializing FFmpeg (\"ffmpeg\") for " + std::to_string(rect.width) + "x" +
                        std::to_string(rect.height) + " at 20 FPS -> '" + folder + "/raw_screen.recording.mp4'");
  EXPECT_NE(std::find(log.begin(), log.end(), "FFmpeg process launched successfully."), log.end());
  // FFmpeg's own output went to the log file of the local data folder.
  EXPECT_NE(read_text(data_home_.path() + "/com.tavlet.app/ffmpeg_debug.log").find("libx264"), std::string::npos);
}

// An on-screen clock: the screen's grey level tells the time since the start
// in 20 ms steps (level 5 + 3 per step; 0 before the start). Every frame of the
// first second must show its own slot's instant: none taken late (showing a
// later instant, as when the first writes wait for the encoder), none stale.
TEST_F(CaptureEngineTest, EachFrameOfTheFirstSecondShowsItsSlotsInstant) {
  constexpr uint64_t kStepNs = 20'000'000;
  const std::string folder = session("Recording_clock");
  CaptureEngine engine;
  StdoutCapture capture;
  ASSERT_TRUE(engine.start("display_0", 30, folder));
  std::this_thread::sleep_for(1000ms);  // armed (the page's countdown)
  const uint64_t start_ns = platform::qpc_now_ns() + 100'000'000;
  std::atomic<bool> painting{true};
  std::thread painter([&] {
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) return;
    const Window root = DefaultRootWindow(dpy);
    int shown = -1;
    while (painting) {
      const uint64_t now = platform::qpc_now_ns();
      const int level = now < start_ns ? 0 : std::min<int>(250, 5 + 3 * static_cast<int>((now - start_ns) / kStepNs));
      if (level != shown) {
        const unsigned long v = static_cast<unsigned long>(level);
        XSetWindowBackground(dpy, root, v << 16 | v << 8 | v);
        XClearWindow(dpy, root);
        XFlush(dpy);
        shown = level;
      }
      std::this_thread::sleep_for(1ms);
    }
    XCloseDisplay(dpy);
  });
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(start_ns)));
  engine.begin_recording(start_ns);
  std::this_thread::sleep_for(1300ms);
  engine.stop();
  painting = false;
  painter.join();
  (void)capture.take();

  auto run = run_tool("ffmpeg", {"-v", "error", "-i", folder + "/raw_screen.recording.mp4", "-vf",
                                 "crop=16:16:0:0,scale=1:1:flags=area", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
  ASSERT_TRUE(run.status.success()) << run.stderr_text;
  const std::string& levels = run.stdout_text;
  ASSERT_GE(levels.size(), 30u);
  std::string figures;
  int late = 0;
  int stale = 0;
  for (size_t k = 0; k < 30; ++k) {
    const int level = static_cast<unsigned char>(levels[k]);
    // The instant the frame shows: the start of its 20 ms step (-1 before the start).
    const double shown_ms = level < 4 ? -20.0 : std::round((level - 5) / 3.0) * 20.0;
    const double slot_ms = static_cast<double>(k) * 1000.0 / 30.0;
    figures += fmt::format(" {:.0f}", shown_ms - slot_ms);
    // Generous for a loaded machine: a step's width plus 40 ms of scheduling
    // late, four frame intervals stale; first writes held up by the encoder
    // show as a run hundreds of milliseconds late.
    if (shown_ms > slot_ms + 60) ++late;
    if (shown_ms + 20 < slot_ms - 133) ++stale;
  }
  std::printf("[timing] first second at 30 fps, shown minus slot instant (ms):%s\n", figures.c_str());
  EXPECT_EQ(late, 0) << figures;
  EXPECT_LE(stale, 2) << "more than a passing stall of the grabber: " << figures;
}

TEST_F(CaptureEngineTest, EncoderDyingMidRecordingIsReportedAndTheStopStillFinishes) {
  const std::string folder = session("Recording_kill");
  CaptureEngine engine;
  std::mutex handler_mutex;
  std::vector<std::string> failures;
  engine.set_encoder_failure_handler([&](std::string text) {
    std::lock_guard lock(handler_mutex);
    failures.push_back(std::move(text));
  });
  StdoutCapture capture;
  ASSERT_TRUE(engine.start("display_0", 20, folder));
  engine.begin_recording(platform::qpc_now_ns());
  std::this_thread::sleep_for(400ms);
  auto children = ffmpeg_children();
  ASSERT_EQ(children.size(), 1u);
  ::kill(children[0], SIGKILL);
  for (int i = 0; i < 100 && !engine.encoder_failed(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(engine.encoder_failed());
  auto started = platform::qpc_now_ns();
  engine.stop();
  EXPECT_LT(platform::qpc_now_ns() - started, 4'000'000'000u);  // no 5 s wait for a dead encoder
  const std::string out = capture.take();
  EXPECT_NE(out.find("[CaptureEngine] Pipe closed: "), std::string::npos) << out;
  EXPECT_NE(out.find("Perfect CFR capture completed"), std::string::npos) << out;
  {
    std::lock_guard lock(handler_mutex);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].starts_with("Screen encoder ended during the recording (ExitStatus(ExitStatus(signal: 9)))"))
        << failures[0];
  }
  auto log = app_log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& l) { return l.starts_with("[CaptureEngine] Screen encoder ended"); }));
  EXPECT_TRUE(ffmpeg_children().empty());
}

TEST_F(CaptureEngineTest, SecondStartEndsTheFirstCaptureAndItsEncoder) {
  CaptureEngine engine;
  StdoutCapture capture;
  ASSERT_TRUE(engine.start("display_0", 10, session("first")));
  engine.begin_recording(platform::qpc_now_ns());
  std::this_thread::sleep_for(600ms);
  ASSERT_TRUE(engine.start("window_active", 10, session("second")));
  // The first recording is complete before the second encoder runs alone.
  EXPECT_EQ(ffmpeg_children().size(), 1u);
  VideoFacts first = probe_video(session("first") + "/raw_screen.recording.mp4");
  EXPECT_EQ(first.codec, "h264");
  EXPECT_GE(first.frames, 1);
  engine.begin_recording(platform::qpc_now_ns());
  std::this_thread::sleep_for(400ms);
  engine.stop();
  capture.take();
  // window_active records the first display at its own size.
  const platform::GrabRect rect = capture_rect_from(monitor_rect_for_source("display_0"));
  VideoFacts second = probe_video(session("second") + "/raw_screen.recording.mp4");
  EXPECT_EQ(second.width, rect.width);
  EXPECT_EQ(second.height, rect.height);
  EXPECT_TRUE(ffmpeg_children().empty());
}

TEST_F(CaptureEngineTest, ArmedCaptureStoppedBeforeTheStartWritesNothing) {
  CaptureEngine engine;
  EXPECT_EQ(engine.stop(), 0u);  // a fresh engine: nothing to join
  StdoutCapture capture;
  ASSERT_TRUE(engine.start("display_0", 30, session("armed")));
  std::this_thread::sleep_for(200ms);
  auto latest = engine.latest_frame();
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(latest->bgra.size(), static_cast<size_t>(latest->width) * static_cast<size_t>(latest->height) * 4);
  EXPECT_EQ(engine.stop(), 0u);
  const std::string out = capture.take();
  EXPECT_EQ(out.find("CFR screen capture started"), std::string::npos) << out;
  EXPECT_TRUE(ffmpeg_children().empty());
}

TEST_F(CaptureEngineTest, OddSizedDisplayRecordsItsColoursAtTheEvenSizeBelow) {
  // A 321 x 241 monitor at 11,13 of a screen painted red.
  ASSERT_TRUE(run_tool("xrandr", {"--setmonitor", "Odd", "321/85x241/64+11+13", "screen"}).status.success());
  ASSERT_TRUE(run_tool("xsetroot", {"-solid", "#ff0000"}).status.success());
  CaptureEngine engine;
  StdoutCapture capture;
  ASSERT_TRUE(engine.start("display_0", 10, session("odd")));
  engine.begin_recording(platform::qpc_now_ns());
  std::this_thread::sleep_for(500ms);
  engine.stop();
  capture.take();
  VideoFacts video = probe_video(session("odd") + "/raw_screen.recording.mp4");
  EXPECT_EQ(video.width, 320);
  EXPECT_EQ(video.height, 240);
  // The first frame decoded back to RGB is red: the bytes went in as BGRA.
  auto run = run_tool("ffmpeg", {"-v", "error", "-i", session("odd") + "/raw_screen.recording.mp4", "-frames:v", "1", "-f",
                                 "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_EQ(run.stdout_text.size(), 320u * 240u * 3u);
  const size_t centre = (120 * 320 + 160) * 3;
  EXPECT_GT(static_cast<uint8_t>(run.stdout_text[centre]), 220);
  EXPECT_LT(static_cast<uint8_t>(run.stdout_text[centre + 1]), 40);
  EXPECT_LT(static_cast<uint8_t>(run.stdout_text[centre + 2]), 40);
}

// The writer converts each frame to yuv420p itself: every decoded frame of an
// odd-sized monitor showing six colour blocks has each block's colour in place,
// up to the last column and row of the even size below, and the file is the
// encoder's usual kind with one frame per slot.
TEST_F(CaptureEngineTest, ColourBlocksSurviveTheYuvConversionAtAnOddSize) {
  constexpr int kLeft = 7, kTop = 5, kWidth = 332, kHeight = 210;  // the monitor is 333 x 211
  ASSERT_TRUE(run_tool("xrandr", {"--setmonitor", "OddBlocks", "333/85x211/64+7+5", "screen"}).status.success());
  struct Block {
    int x, y, width, height;
    uint8_t r, g, b;
  };
  // Edges on even columns and rows, so no 2 x 2 chroma sample straddles two colours.
  const Block blocks[] = {
      {0, 0, 110, 104, 255, 0, 0},        {110, 0, 110, 104, 0, 255, 0},      {220, 0, 112, 104, 0, 0, 255},
      {0, 104, 110, 106, 255, 255, 255},  {110, 104, 110, 106, 255, 255, 0},  {220, 104, 112, 106, 128, 128, 128},
  };
  {
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const Window root = DefaultRootWindow(dpy);
    const int screen_width = DisplayWidth(dpy, DefaultScreen(dpy));
    const int screen_height = DisplayHeight(dpy, DefaultScreen(dpy));
    Pixmap picture = XCreatePixmap(dpy, root, screen_width, screen_height, DefaultDepth(dpy, DefaultScreen(dpy)));
    GC gc = XCreateGC(dpy, picture, 0, nullptr);
    // Magenta everywhere else, the monitor's odd last column and row included.
    XSetForeground(dpy, gc, 0xff00ff);
    XFillRectangle(dpy, picture, gc, 0, 0, screen_width, screen_height);
    for (const Block& block : blocks) {
      XSetForeground(dpy, gc, static_cast<unsigned long>(block.r) << 16 | block.g << 8 | block.b);
      XFillRectangle(dpy, picture, gc, kLeft + block.x, kTop + block.y, block.width, block.height);
    }
    XSetWindowBackgroundPixmap(dpy, root, picture);
    XClearWindow(dpy, root);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, picture);
    XSync(dpy, False);
    XCloseDisplay(dpy);
  }
  const std::string folder = session("blocks");
  CaptureEngine engine;
  StdoutCapture capture;
  ASSERT_TRUE(engine.start("display_0", 10, folder));
  engine.begin_recording(platform::qpc_now_ns());
  std::this_thread::sleep_for(1000ms);
  engine.stop();
  const std::string out = capture.take();
  std::smatch match;
  ASSERT_TRUE(std::regex_search(out, match, std::regex(R"(capture completed: (\d+) frames)"))) << out;
  const int written = to_int(match[1].str());
  EXPECT_GE(written, 9);

  VideoFacts video = probe_video(folder + "/raw_screen.recording.mp4");
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.pix_fmt, "yuv420p");
  EXPECT_EQ(video.width, kWidth);
  EXPECT_EQ(video.height, kHeight);
  EXPECT_EQ(video.frames, written);

  auto run = run_tool("ffmpeg", {"-v", "error", "-i", folder + "/raw_screen.recording.mp4", "-f", "rawvideo", "-pix_fmt",
                                 "rgb24", "-"});
  ASSERT_TRUE(run.status.success()) << run.stderr_text;
  constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 3;
  ASSERT_EQ(run.stdout_text.size(), kFrameBytes * static_cast<size_t>(written));
  auto check = [&](size_t frame, int x, int y, const Block& block) {
    const size_t at = frame * kFrameBytes + (static_cast<size_t>(y) * kWidth + x) * 3;
    const int rgb[3] = {block.r, block.g, block.b};
    for (int channel = 0; channel < 3; ++channel) {
      const int got = static_cast<uint8_t>(run.stdout_text[at + channel]);
      EXPECT_LE(std::abs(got - rgb[channel]), 24)
          << "frame " << frame << " at " << x << "," << y << " channel " << channel << ": " << got;
    }
  };
  for (size_t frame = 0; frame < static_cast<size_t>(written); ++frame) {
    SCOPED_TRACE(frame);
    for (const Block& block : blocks) check(frame, block.x + block.width / 2, block.y + block.height / 2, block);
    // The corners of the picture: no shift, no magenta from beyond the even size.
    check(frame, 0, 0, blocks[0]);
    check(frame, kWidth - 1, kHeight - 1, blocks[5]);
    check(frame, kWidth - 1, 0, blocks[2]);
    check(frame, 0, kHeight - 1, blocks[3]);
  }
}

TEST_F(CaptureEngineTest, StopKillsAnEncoderThatStoppedReading) {
  // An "encoder" that never reads its input and ignores its end.
  const std::string stuck = dir_.path() + "/stuck-ffmpeg";
  write_text(stuck, "#!/bin/sh\nexec sleep 30\n");
  std::filesystem::permissions(stuck, std::filesystem::perms::owner_all);
  set_services(stuck);
  CaptureEngine engine;
  StdoutCapture capture;
  ASSERT_TRUE(engine.start("display_0", 20, session("stuck")));
  engine.begin_recording(platform::qpc_now_ns());
  std::this_thread::sleep_for(500ms);  // the pipe fills and the writer blocks
  const uint64_t before = platform::qpc_now_ns();
  engine.stop();
  EXPECT_LT(platform::qpc_now_ns() - before, 10'000'000'000u);
  const std::string out = capture.take();
  EXPECT_NE(out.find("[CaptureEngine] FFmpeg stopped reading its input, forcing kill..."), std::string::npos) << out;
  EXPECT_TRUE(children_named("sleep").empty());
}

TEST_F(CaptureEngineTest, StartErrors) {
  CaptureEngine engine;
  // A frame rate of 0 is refused before anything is touched.
  auto zero = engine.start("display_0", 0, session("zero"));
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), "Invalid frame rate 0: recording needs at least 1 frame per second");
  EXPECT_FALSE(std::filesystem::exists(session("zero")));
  EXPECT_FALSE(engine.is_active());

  set_services(dir_.path() + "/no/such/ffmpeg");
  auto missing = engine.start("display_0", 30, session("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to spawn FFmpeg process (\"" + dir_.path() +
                                 "/no/such/ffmpeg\"): Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");
  EXPECT_TRUE(std::filesystem::exists(session("missing") + "/capture_manifest.json"));
  auto log = app_log();
  EXPECT_NE(std::find(log.begin(), log.end(), missing.error()), log.end());

  const std::string failing = dir_.path() + "/failing-ffmpeg";
  write_text(failing, "#!/bin/sh\nexit 1\n");
  std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
  set_services(failing);
  // The script must end within the 100 ms check; a busy machine may start it
  // later, so a start that slipped through is stopped and tried again.
  auto exited = engine.start("display_0", 30, session("exited"));
  for (int attempt = 0; exited && attempt < 3; ++attempt) {
    engine.stop();
    exited = engine.start("display_0", 30, session("exited"));
  }
  ASSERT_FALSE(exited);
  EXPECT_EQ(exited.error(), "FFmpeg exited immediately with status: ExitStatus(ExitStatus(1))");
  EXPECT_TRUE(std::filesystem::exists(session("exited") + "/capture_manifest.json"));
  EXPECT_EQ(engine.stop(), 0u);
}

}  // namespace
}  // namespace tavlet::capture
