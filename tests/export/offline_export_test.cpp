// Real exports of small generated sessions through FFmpeg.
#include "export/offline_export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <charconv>
#include <cstring>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/events.h"
#include "platform/child_process.h"
#include "support/patience.h"

namespace tavlet::exporter {
namespace {

using testing_support::kPatience;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string run(const std::string& program, std::vector<std::string> args) {
  platform::SpawnOptions o{.program = program, .args = std::move(args),
                           .stdout_mode = platform::StdioMode::Pipe,
                           .stderr_mode = platform::StdioMode::Pipe};
  auto r = platform::run_to_completion(o, 120s);
  EXPECT_TRUE(r && r->status.success()) << (r ? r->stderr_text : r.error());
  return r ? r->stdout_text : "";
}

void ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"-y", "-hide_banner", "-loglevel", "error"});
  run("ffmpeg", std::move(args));
}

struct StreamInfo {
  std::string codec, color_space;
  int width = 0, height = 0;
  long frames = 0;
  double duration = 0;
};

std::optional<StreamInfo> probe_stream(const fs::path& file, const char* which) {
  // Frames as decoded from the file: what a player shows, not what a header claims.
  auto out = run("ffprobe", {"-v", "error", "-select_streams", which, "-count_frames",
                             "-show_entries", "stream=codec_name,color_space,width,height,nb_read_frames,duration",
                             "-of", "json", file.string()});
  auto j = nlohmann::json::parse(out, nullptr, false);
  if (j.is_discarded() || j["streams"].empty()) return std::nullopt;
  const auto& s = j["streams"][0];
  StreamInfo info;
  info.codec = s.value("codec_name", "");
  info.color_space = s.value("color_space", "");
  info.width = s.value("width", 0);
  info.height = s.value("height", 0);
  auto num = [](const nlohmann::json& v) {
    double d = 0;
    if (v.is_string()) std::from_chars(v.get_ref<const std::string&>().data(),
                                       v.get_ref<const std::string&>().data() + v.get_ref<const std::string&>().size(), d);
    return d;
  };
  info.frames = long(num(s.value("nb_read_frames", nlohmann::json("0"))));
  info.duration = num(s.value("duration", nlohmann::json("0")));
  return info;
}

// RGB of a 4x4 block at (x, y) of the frame at `t` seconds.
std::array<int, 3> pixel_at(const fs::path& file, double t, int x, int y) {
  auto out = run("ffmpeg", {"-v", "error", "-ss", fmt::format("{:.3f}", t), "-i", file.string(),
                            "-frames:v", "1", "-vf", fmt::format("crop=4:4:{}:{}", x, y), "-f",
                            "rawvideo", "-pix_fmt", "rgb24", "-"});
  if (out.size() < 3) return {-1, -1, -1};
  return {uint8_t(out[0]), uint8_t(out[1]), uint8_t(out[2])};
}

struct EventLog {
  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> events;
  std::vector<nlohmann::json> named(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<nlohmann::json> out;
    for (auto& [n, p] : events)
      if (n == name) out.push_back(p);
    return out;
  }
};

class OfflineExportTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = fs::temp_directory_path() / fmt::format("tavlet_export_{}", ::getpid());
    session = root / "session";
    fs::create_directories(session);
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=5", "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", (session / "raw_screen.mp4").string()});
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=5", "-c:a",
            "pcm_f32le", (session / "mic_track.wav").string()});
    set_event_sink([](std::string name, std::string payload) {
      std::lock_guard lock(log->mutex);
      log->events.emplace_back(std::move(name), nlohmann::json::parse(payload));
    });
  }
  static void TearDownTestSuite() {
    set_event_sink(nullptr);
    fs::remove_all(root);
  }
  void SetUp() override {
    out_dir = root / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(out_dir);
    std::lock_guard lock(log->mutex);
    log->events.clear();
  }

  OfflineExportConfig config(const fs::path& dir, uint64_t in_ms = 0, uint64_t out_ms = 5000) {
    OfflineExportConfig c;
    c.session_dir = dir.string();
    c.output_path = (out_dir / "out.mp4").string();
    c.resolution = "1080p";
    c.fps = 30;
    c.in_time_ms = in_ms;
    c.out_time_ms = out_ms;
    c.enhance_audio = false;
    return c;
  }
  static OfflineExportOptions options() { return {ExportTools{"ffmpeg", "ffprobe", "libx264"}, {}}; }

  static inline fs::path root, session;
  static inline EventLog* log = new EventLog;
  fs::path out_dir;
};

TEST_F(OfflineExportTest, ExportsTheWholeSessionWithProgressAndFinishedEvents) {
  auto c = config(session);
  auto got = start_offline_export(c, options());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, c.output_path);
  auto v = probe_stream(c.output_path, "v:0");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->codec, "h264");
  EXPECT_EQ(v->color_space, "smpte170m");  // the matrix the frames were composed with
  EXPECT_EQ(v->width, 1920);
  EXPECT_EQ(v->height, 1080);
  EXPECT_EQ(v->frames, 150);
  EXPECT_NEAR(v->duration, 5.0, 0.05);
  auto a = probe_stream(c.output_path, "a:0");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->codec, "aac");
  EXPECT_NEAR(a->duration, v->duration, 0.05);
  EXPECT_FALSE(fs::exists(c.output_path + ".partial.mp4"));

  auto progress = log->named("offline-export-progress");
  ASSERT_FALSE(progress.empty());
  uint64_t last = 0;
  for (const auto& p : progress) {
    EXPECT_GE(p["currentFrame"].get<uint64_t>(), last);
    last = p["currentFrame"].get<uint64_t>();
    EXPECT_LE(p["progressPercent"].get<int>(), 99);
    EXPECT_TRUE(p.contains("renderFps") && p.contains("etaSecs") && p.contains("totalFrames"));
  }
  EXPECT_EQ(progress.back()["currentFrame"], 150);
  EXPECT_EQ(progress.back()["progressPercent"], 99);
  auto finished = log->named("offline-export-finished");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0], nlohmann::json({{"outputPath", c.output_path}}));
}

TEST_F(OfflineExportTest, CutsShortenPictureAndSoundAlike) {
  auto c = config(session);
  c.resolution = "720p";
  c.cuts = std::vector<CutRegion>{{1000, 2000}};
  auto got = start_offline_export(c, options());
  ASSERT_TRUE(got) << got.error();
  auto v = probe_stream(c.output_path, "v:0");
  auto a = probe_stream(c.output_path, "a:0");
  ASSERT_TRUE(v && a);
  EXPECT_EQ(v->frames, 120);
  EXPECT_NEAR(v->duration, 4.0, 0.05);
  EXPECT_NEAR(a->duration, v->duration, 0.025);
}

TEST_F(OfflineExportTest, ShortAudioCutsRemoveWhatTheyName) {
  auto c = config(session);
  c.resolution = "720p";
  c.cuts = std::vector<CutRegion>{{1000, 1040}, {2000, 2040}, {3000, 3040}};
  auto got = start_offline_export(c, options());
  ASSERT_TRUE(got) << got.error();
  auto a = probe_stream(c.output_path, "a:0");
  ASSERT_TRUE(a);
  // Each cut snaps to whole frames (33.3 ms grid): 1000-1033, 2000-2033, 3000-3033 → 100 ms.
  EXPECT_NEAR(5.0 - a->duration, 0.100, 0.025);
}

TEST_F(OfflineExportTest, SpeedCorrectedRangeHasTheRightFrameCount) {
  const fs::path dir = out_dir / "slow_session";
  fs::create_directories(dir);
  // 4.5 s of video for 5 s of audio: the video is stretched by 1.111.
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=4.5", "-c:v", "libx264", "-preset",
          "ultrafast", "-pix_fmt", "yuv420p", (dir / "raw_screen.mp4").string()});
  fs::copy_file(session / "mic_track.wav", dir / "mic_track.wav");
  auto c = config(dir, 1000, 3000);
  c.resolution = "720p";
  auto got = start_offline_export(c, options());
  ASSERT_TRUE(got) << got.error();
  auto v = probe_stream(c.output_path, "v:0");
  auto a = probe_stream(c.output_path, "a:0");
  ASSERT_TRUE(v && a);
  EXPECT_EQ(v->frames, 60);
  EXPECT_NEAR(a->duration, 2.0, 0.05);
}

// An ffmpeg whose encoder reads its piped frames slowly, 64 KB every 2 ms
// (at most about 23 frames of 720p a second): the composed frames wait for
// it, and a frame stays in the pipe long after it was written.
fs::path slow_encoder_ffmpeg(const fs::path& dir) {
  const fs::path wrapper = dir / "ffmpeg_wrapper.sh";
  std::ofstream(wrapper)
      << "#!/bin/sh\n"
         "case \"$*\" in *\"-f rawvideo -pix_fmt yuv420p -s\"*)\n"
         "  perl -e 'binmode STDIN; binmode STDOUT; $| = 1;"
         " while (read(STDIN, $b, 65536)) { print $b; select(undef, undef, undef, 0.002) }' | ffmpeg \"$@\"\n"
         "  exit ;;\n"
         "esac\n"
         "exec ffmpeg \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  return wrapper;
}

TEST_F(OfflineExportTest, EveryComposedFrameReachesTheFile) {
  // Behind a composer that takes no time the writer is still busy with a
  // frame when the last one is composed, and must write that one too.
  auto c = config(session, 0, 1000);
  c.resolution = "720p";
  auto opts = options();
  opts.tools.ffmpeg = slow_encoder_ffmpeg(out_dir).string();
  opts.composer_override = [](const FrameTime&, std::span<const uint8_t>, std::span<uint8_t>) {};
  auto got = start_offline_export(c, opts);
  ASSERT_TRUE(got) << got.error();
  auto v = probe_stream(c.output_path, "v:0");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->frames, 30);
  EXPECT_EQ(log->named("offline-export-progress").back()["currentFrame"], 30);
}

TEST_F(OfflineExportTest, FramesReachTheEncoderWholeAndInOrder) {
  // Frame n of the recording is flat grey of level 8n. The encoder is slow, so
  // its pipe stays full while later frames are composed: a frame buffer
  // reused before its frame has gone would show a later level, first in the
  // frame's last rows, the part the encoder gets last.
  const fs::path grey = out_dir / "session";
  fs::create_directories(grey);
  ffmpeg({"-f", "lavfi", "-i", "nullsrc=s=1280x720:r=30:d=1,geq=lum=8*N:cb=128:cr=128,format=yuv420p",
          "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", (grey / "raw_screen.mp4").string()});
  auto c = config(grey, 0, 1000);
  c.resolution = "720p";
  auto opts = options();
  opts.tools.ffmpeg = slow_encoder_ffmpeg(out_dir).string();
  opts.composer_override = [](const FrameTime&, std::span<const uint8_t> source, std::span<uint8_t> out) {
    std::memcpy(out.data(), source.data(), std::min(source.size(), out.size()));
  };
  ASSERT_TRUE(start_offline_export(c, opts));
  auto levels = [](const std::string& file) {
    return run("ffmpeg", {"-v", "error", "-i", file, "-vf", "crop=iw:16:0:ih-16,scale=1:1:flags=area,format=gray", "-f", "rawvideo", "-"});
  };
  const std::string want = levels((grey / "raw_screen.mp4").string()), got = levels(c.output_path);
  ASSERT_EQ(want.size(), 30u);
  ASSERT_EQ(got.size(), want.size());
  for (size_t n = 0; n < got.size(); ++n) EXPECT_NEAR(int(uint8_t(got[n])), int(uint8_t(want[n])), 3) << "frame " << n;
}

TEST_F(OfflineExportTest, WebcamTileFollowsItsOffsetWithAndWithoutCuts) {
  const fs::path dir = out_dir / "cam_session";
  fs::create_directories(dir);
  fs::copy_file(session / "raw_screen.mp4", dir / "raw_screen.mp4");
  // 4 s of red against 5 s of screen: the webcam starts 1 s in.
  ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x240:r=30:d=4", "-c:v", "libx264", "-preset",
          "ultrafast", "-pix_fmt", "yuv420p", (dir / "raw_webcam.mp4").string()});
  std::ofstream(dir / "capture_manifest.json") << R"({"webcam_delay_ms":1000})";
  auto c = config(dir);
  c.resolution = "720p";
  c.webcam_shape = "square";
  c.webcam_border_enabled = false;
  c.padding = 0;
  // The preview's tile of 110 canvas pixels at (0.88, 0.85) of the room in a
  // card without padding: its centre at (1647.8, 879.5) of the canvas, at
  // 720p two thirds of that; the 4 x 4 pixels read start 2 before it.
  const int cx = 1098 - 2, cy = 586 - 2;
  auto red = [](std::array<int, 3> p) { return p[0] > 180 && p[1] < 80 && p[2] < 80; };
  {
    auto got = start_offline_export(c, options());
    ASSERT_TRUE(got) << got.error();
    EXPECT_FALSE(red(pixel_at(c.output_path, 0.5, cx, cy)));
    EXPECT_TRUE(red(pixel_at(c.output_path, 1.5, cx, cy)));
  }
  c.cuts = std::vector<CutRegion>{{200, 700}};  // half a second before the webcam starts
  c.output_path = (out_dir / "cut.mp4").string();
  {
    auto got = start_offline_export(c, options());
    ASSERT_TRUE(got) << got.error();
    EXPECT_FALSE(red(pixel_at(c.output_path, 0.3, cx, cy)));
    EXPECT_TRUE(red(pixel_at(c.output_path, 0.8, cx, cy)));
  }
}

// The aspect buttons shape the file: upright and square frames at the
// resolution's height, also when a small recording is composed smaller and
// scaled up. The recording (green) stays in the middle of the frame and the
// background (red) shows in its corners, around the padded card.
TEST_F(OfflineExportTest, AspectRatiosShapeTheExportedFile) {
  struct Case {
    const char* aspect;
    const char* resolution;
    const char* source;
    int width, height;
  };
  const Case cases[] = {
      {"9:16", "1080p", "1280x720", 1080, 1920},
      {"1:1", "720p", "1280x720", 720, 720},
      {"9:16", "1080p", "320x240", 1080, 1920},  // composed at 320 x 568, then scaled up
      {"16:9", "720p", "1280x720", 1280, 720},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(fmt::format("{} at {} from {}", k.aspect, k.resolution, k.source));
    const fs::path dir = out_dir / fmt::format("green_{}", k.source);
    if (!fs::exists(dir / "raw_screen.mp4")) {
      fs::create_directories(dir);
      ffmpeg({"-f", "lavfi", "-i", fmt::format("color=c=0x00ff00:s={}:r=30:d=1", k.source), "-c:v", "libx264",
              "-preset", "ultrafast", "-pix_fmt", "yuv420p", (dir / "raw_screen.mp4").string()});
    }
    auto c = config(dir, 0, 1000);
    c.resolution = k.resolution;
    c.aspect_ratio = k.aspect;
    c.bg_type = "solid";
    c.solid_color = "#ff0000";
    c.padding = 40;
    c.output_path = (out_dir / fmt::format("{}_{}_{}.mp4", k.resolution, k.source, k.aspect[0])).string();
    auto got = start_offline_export(c, options());
    ASSERT_TRUE(got) << got.error();
    auto v = probe_stream(c.output_path, "v:0");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->width, k.width);
    EXPECT_EQ(v->height, k.height);
    EXPECT_EQ(v->frames, 30);
    const auto corner = pixel_at(c.output_path, 0.5, 4, 4);
    const auto middle = pixel_at(c.output_path, 0.5, k.width / 2 - 2, k.height / 2 - 2);
    EXPECT_TRUE(corner[0] > 200 && corner[1] < 60) << corner[0] << "," << corner[1] << "," << corner[2];
    EXPECT_TRUE(middle[1] > 200 && middle[0] < 60) << middle[0] << "," << middle[1] << "," << middle[2];
  }
}

// Flashes and beeps once per second in the source; after a cut and a speed
// correction every flash in the export still starts with its beep.
TEST_F(OfflineExportTest, PictureAndSoundStayInSync) {
  const fs::path dir = out_dir / "sync_session";
  fs::create_directories(dir);
  // 4.8 s of video for 5 s of sound: a speed correction of 1.042.
  ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x240:r=30:d=4.8", "-vf",
          "drawbox=c=white:t=fill:enable='lt(mod(t*5/4.8,1),0.1)'", "-c:v", "libx264", "-preset",
          "ultrafast", "-pix_fmt", "yuv420p", (dir / "raw_screen.mp4").string()});
  ffmpeg({"-f", "lavfi", "-i", "aevalsrc='if(lt(mod(t,1),0.1),0.8*sin(2*PI*1000*t),0)':s=48000:d=5",
          "-c:a", "pcm_f32le", (dir / "mic_track.wav").string()});
  auto c = config(dir);
  c.resolution = "720p";
  c.padding = 0;
  c.cuts = std::vector<CutRegion>{{1000, 1500}};
  auto got = start_offline_export(c, options());
  ASSERT_TRUE(got) << got.error();

  const std::string frames = run("ffmpeg", {"-v", "error", "-i", c.output_path, "-vf",
                                            "scale=16:16,format=gray", "-f", "rawvideo", "-"});
  std::vector<double> flashes;
  bool bright = false;
  for (size_t f = 0; f * 256 + 256 <= frames.size(); ++f) {
    int sum = 0;
    for (size_t i = 0; i < 256; ++i) sum += uint8_t(frames[f * 256 + i]);
    const bool now = sum / 256 > 128;
    if (now && !bright) flashes.push_back(f / 30.0);
    bright = now;
  }
  const std::string pcm = run("ffmpeg", {"-v", "error", "-i", c.output_path, "-ac", "1", "-ar",
                                         "8000", "-f", "s16le", "-"});
  std::vector<double> beeps;
  bool loud = false;
  for (size_t w = 0; (w + 1) * 80 * 2 <= pcm.size(); ++w) {  // 10 ms windows
    double energy = 0;
    for (size_t i = 0; i < 80; ++i) {
      int16_t v;
      std::memcpy(&v, pcm.data() + (w * 80 + i) * 2, 2);
      energy += double(v) * v;
    }
    const bool now = energy / 80 > 1e6;
    if (now && !loud) beeps.push_back(w * 0.01);
    loud = now;
  }
  // Source flashes at 0, 2, 3, 4 s remain; the cut moves the last three to 1.5, 2.5, 3.5 s.
  ASSERT_EQ(flashes.size(), 4u);
  ASSERT_EQ(beeps.size(), 4u);
  const double want[] = {0.0, 1.5, 2.5, 3.5};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(flashes[i], want[i], 0.05);
    EXPECT_NEAR(beeps[i], flashes[i], 0.045);
  }
}

TEST_F(OfflineExportTest, CancelStopsWithoutOutputOrFinishedEvent) {
  auto c = config(session);
  c.resolution = "720p";
  fs::path existing = c.output_path;
  std::ofstream(existing) << "an earlier export";
  auto opts = options();
  opts.composer_override = [](const FrameTime&, std::span<const uint8_t>, std::span<uint8_t>) {
    std::this_thread::sleep_for(50ms);  // 150 frames take 7.5 s
  };
  auto task = std::async(std::launch::async, [&] { return start_offline_export(c, opts); });
  std::this_thread::sleep_for(1s);
  const auto asked = std::chrono::steady_clock::now();
  cancel_offline_export();
  // Generous on a loaded machine: an export that ignored the cancel would still
  // end, but with a file and a finished event, which the checks below catch.
  ASSERT_EQ(task.wait_for(30s), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 30s);
  auto got = task.get();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Export was cancelled");
  EXPECT_TRUE(log->named("offline-export-finished").empty());
  EXPECT_FALSE(fs::exists(c.output_path + ".partial.mp4"));
  std::ifstream kept(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier export");
}

TEST_F(OfflineExportTest, OneExportAtATime) {
  auto c = config(session);
  c.resolution = "720p";
  auto opts = options();
  opts.composer_override = [](const FrameTime&, std::span<const uint8_t>, std::span<uint8_t>) {
    std::this_thread::sleep_for(20ms);
  };
  auto first = std::async(std::launch::async, [&] { return start_offline_export(c, opts); });
  std::this_thread::sleep_for(500ms);
  auto second = start_offline_export(c, opts);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "An export is already running");
  cancel_offline_export();
  EXPECT_EQ(first.get().error(), "Export was cancelled");
}

TEST_F(OfflineExportTest, KilledEncoderGivesAnErrorAndKeepsTheOldFile) {
  // A wrapper kills the encoder (the run reading raw frames) one second in.
  const fs::path wrapper = out_dir / "ffmpeg_wrapper.sh";
  std::ofstream(wrapper) << "#!/bin/sh\n"
                            "case \"$*\" in *\"-f rawvideo -pix_fmt yuv420p -s\"*) "
                            "(sleep 1; kill -9 $$) & ;; esac\n"
                            "exec ffmpeg \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  auto c = config(session);
  c.resolution = "720p";
  std::ofstream(c.output_path) << "keep me";
  auto opts = options();
  opts.tools.ffmpeg = wrapper.string();
  opts.composer_override = [](const FrameTime&, std::span<const uint8_t>, std::span<uint8_t>) {
    std::this_thread::sleep_for(20ms);
  };
  auto task = std::async(std::launch::async, [&] { return start_offline_export(c, opts); });
  ASSERT_EQ(task.wait_for(30s), std::future_status::ready);
  auto got = task.get();
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().starts_with("Export failed (")) << got.error();
  std::ifstream kept(c.output_path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  EXPECT_TRUE(log->named("offline-export-finished").empty());
}

TEST_F(OfflineExportTest, SettingsAndSessionErrors) {
  const fs::path empty = out_dir / "empty_session";
  fs::create_directories(empty);
  struct Case { const char* name; std::function<void(OfflineExportConfig&)> edit; std::string error; };
  const Case cases[] = {
      {"blank session", [](auto& c) { c.session_dir = "  "; c.output_path = " "; },
       "Export failed: no recording session directory was provided"},
      {"blank output", [](auto& c) { c.session_dir = "/nonexistent"; c.output_path = " "; },
       "Export failed: no output file was selected"},
      {"relative session", [](auto& c) { c.session_dir = "session"; },
       "Export failed: the session directory 'session' is not an existing absolute folder"},
      {"missing video", [&](auto& c) { c.session_dir = empty.string(); },
       "No source video found in session directory '" + empty.string() + "'"},
      {"output is the source", [&](auto& c) { c.output_path = (session / "raw_screen.mp4").string(); },
       "Export failed: the output file '" + (session / "raw_screen.mp4").string() +
           "' is one of the recording's source files"},
      // Every file of the session, read by this export or not, is kept.
      {"output is the project", [&](auto& c) { c.output_path = (session / "project.tavletproj").string(); },
       "Export failed: the output file '" + (session / "project.tavletproj").string() +
           "' is one of the recording's session files"},
      {"output is the tracking file", [&](auto& c) { c.output_path = (session / "tracking_events.json").string(); },
       "Export failed: the output file '" + (session / "tracking_events.json").string() +
           "' is one of the recording's session files"},
      {"output is the manifest, through its folder's other name",
       [&](auto& c) { c.output_path = (session / ".." / "session" / "capture_manifest.json").string(); },
       "Export failed: the output file '" + (session / ".." / "session" / "capture_manifest.json").string() +
           "' is one of the recording's session files"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = config(session);
    k.edit(c);
    auto got = start_offline_export(c, options());
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), k.error);
  }
}

TEST_F(OfflineExportTest, LinksPlantedBesideTheOutputAreNeverWrittenThrough) {
  // The dialog proposes a fixed name, so the names an export might write
  // beside it can be guessed and planted as links to another file.
  const fs::path victim = out_dir / "victim.txt";
  std::ofstream(victim) << "keep me";
  auto c = config(session, 0, 1000);
  c.resolution = "720p";
  for (const std::string& name : {c.output_path + ".partial.mp4", c.output_path + ".tmp", c.output_path + ".part"}) {
    fs::create_symlink(victim, name);
  }
  auto got = start_offline_export(c, options());
  ASSERT_TRUE(got) << got.error();
  std::ifstream kept(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  ASSERT_TRUE(probe_stream(c.output_path, "v:0"));
  for (const auto& entry : fs::directory_iterator(out_dir)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tavlet_")) << "temporary output left behind";
  }
}

TEST_F(OfflineExportTest, AFifoInTheSessionFailsAtOnceAndTheNextExportRuns) {
  // A FIFO under a session file's name would hold every reader (the timing
  // read, FFmpeg) for good, and with it the one export slot.
  for (const char* planted : {"mic_track.wav", "raw_screen.mp4", "tracking_events.json"}) {
    SCOPED_TRACE(planted);
    const fs::path trap = out_dir / fmt::format("trap_{}", planted);
    fs::create_directories(trap);
    fs::copy_file(session / "raw_screen.mp4", trap / "raw_screen.mp4", fs::copy_options::overwrite_existing);
    fs::remove(trap / planted);
    ASSERT_EQ(::mkfifo((trap / planted).c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    auto task = std::async(std::launch::async, [&] { return start_offline_export(config(trap, 0, 1000), options()); });
    ASSERT_EQ(task.wait_for(kPatience), std::future_status::ready) << "the export hangs on the FIFO";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    auto got = task.get();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "Export failed: the session file '" + (trap / planted).string() +
                               "' cannot be read: '" + (trap / planted).string() + "' is not a regular file");
  }
  auto next = start_offline_export(config(session, 0, 1000), options());
  EXPECT_TRUE(next) << next.error();
}

}  // namespace
}  // namespace tavlet::exporter
