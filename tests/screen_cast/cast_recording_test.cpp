// Real recordings on the Wayland path: the portal's share of a PipeWire test
// source (solid green, 1920x1080) read by the real stream reader, through the
// real frame pipeline and FFmpeg, checked on the file; and a refused share
// that starts nothing.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "capture/capture_engine.h"
#include "capture/capture_services.h"
#include "capture/capture_sources.h"
#include "capture/capture_test_support.h"
#include "platform/clock.h"
#include "screen_cast/screen_cast_test_support.h"

namespace tavlet::capture {
namespace {

using namespace std::chrono_literals;

int to_int(std::string_view text) {
  int value = -1;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

class CastRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_pipewire_env()) GTEST_SKIP() << "needs tests/support/with_pipewire_env";
    ::setenv("XDG_SESSION_TYPE", "wayland", 1);
    ::setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    ASSERT_TRUE(portal_.set_behaviour("share"));
    CaptureServices services;
    services.find_ffmpeg = [] { return std::string("ffmpeg"); };
    services.preferred_encoder = [] { return std::string("libx264"); };
    services.app_log = [](std::string_view) {};
    set_capture_services(std::move(services));
  }
  void TearDown() override {
    set_capture_services({});
    portal_.set_behaviour("share");
    portal_.set_node_name("testscreen");
    ::unsetenv("XDG_SESSION_TYPE");
    ::unsetenv("XDG_DATA_HOME");
  }

  FakePortal portal_;
  TempDir dir_;
  TempDir data_home_;
};

TEST_F(CastRecording, ListsTheSharedScreenAlone) {
  const auto sources = get_capture_sources();
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].id, "display_0");
}

struct Take {
  std::string error;
  std::string out;  // the engine's progress lines
  int written = -1;
  std::string video;
};

// Arms, records `recorded` at `fps`, stops.
Take record_take(const std::string& folder, uint32_t fps, std::chrono::milliseconds recorded) {
  Take take;
  CaptureEngine engine;
  testing::internal::CaptureStdout();
  if (auto started = engine.start("display_0", fps, folder); !started) {
    take.out = testing::internal::GetCapturedStdout();
    take.error = started.error();
    return take;
  }
  std::this_thread::sleep_for(500ms);  // the page's countdown, shortened
  engine.begin_recording(platform::qpc_now_ns());
  std::this_thread::sleep_for(recorded);
  engine.stop();
  take.out = testing::internal::GetCapturedStdout();
  std::smatch match;
  if (std::regex_search(take.out, match, std::regex(R"(Perfect CFR capture completed: (\d+) frames)")))
    take.written = to_int(match[1].str());
  take.video = folder + "/raw_screen.recording.mp4";
  return take;
}

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// Each frame of the video averaged to one pixel.
std::vector<Rgb> frame_colours(const std::string& video) {
  auto run = run_tool("ffmpeg", {"-v", "error", "-i", video, "-vf", "scale=1:1:flags=area", "-f", "rawvideo",
                                 "-pix_fmt", "rgb24", "-"});
  std::vector<Rgb> colours;
  const std::string& bytes = run.stdout_text;
  for (size_t i = 0; i + 2 < bytes.size(); i += 3)
    colours.push_back({static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(bytes[i + 1]),
                       static_cast<uint8_t>(bytes[i + 2])});
  return colours;
}

bool node_listed(const std::string& name) {
  auto run = run_tool("pw-cli", {"ls", "Node"});
  return run.stdout_text.find("node.name = \"" + name + "\"") != std::string::npos;
}

// A second test source of the suite: a layout with red and blue swapped
// against the first and a size other than the one the portal announces.
std::optional<platform::ChildProcess> start_rgbx_source(const std::string& name) {
  platform::SpawnOptions options;
  options.program = "gst-launch-1.0";
  options.args = {"-q", "videotestsrc", "pattern=solid-color", "foreground-color=0xffff8000", "is-live=true", "!",
                  "video/x-raw,format=RGBx,width=1280,height=720,framerate=30/1", "!", "pipewiresink", "mode=provide",
                  "stream-properties=props,media.class=Video/Source,node.name=" + name};
  auto child = platform::ChildProcess::spawn(options);
  if (!child) return std::nullopt;
  // Registers in about half a second; 30 s for a busy machine.
  for (int tries = 0; tries < 600 && !node_listed(name); ++tries) std::this_thread::sleep_for(50ms);
  if (!node_listed(name)) return std::nullopt;
  return std::move(*child);
}

TEST_F(CastRecording, RecordsTheSharedScreensPictureAtTheChosenRate) {
  std::optional<platform::ChildProcess> rgbx = start_rgbx_source("testscreen_rgbx");
  ASSERT_TRUE(rgbx) << "the RGBx test source did not register";
  const struct {
    const char* node;
    uint32_t fps;
    std::chrono::milliseconds recorded;
    bool (*expected)(const Rgb&);
  } cases[] = {
      // BGRx 1920x1080, solid green.
      {"testscreen", 15, 3000ms, [](const Rgb& c) { return c.g > 200 && c.r < 40 && c.b < 40; }},
      // RGBx 1280x720 scaled to the announced 1920x1080, solid orange (255, 128, 0).
      {"testscreen_rgbx", 10, 2000ms,
       [](const Rgb& c) { return c.r > 215 && c.g > 100 && c.g < 160 && c.b < 40; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    ASSERT_TRUE(portal_.set_node_name(c.node));
    const Take take = record_take(dir_.path() + "/" + c.node, c.fps, c.recorded);
    ASSERT_TRUE(take.error.empty()) << take.error;
    // The writer keeps the grid even when the encoder lags; the bound below
    // only guards against a take that stopped early.
    const int expected = static_cast<int>(c.fps * c.recorded.count() / 1000);
    EXPECT_GE(take.written, expected * 2 / 3) << take.out;

    auto probe = run_tool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                      "stream=width,height,r_frame_rate,nb_read_frames", "-of",
                                      "default=noprint_wrappers=1", take.video});
    const std::string& facts = probe.stdout_text;
    EXPECT_NE(facts.find("width=1920\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("height=1080\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find(fmt::format("r_frame_rate={}/1\n", c.fps)), std::string::npos) << facts;
    EXPECT_NE(facts.find(fmt::format("nb_read_frames={}\n", take.written)), std::string::npos) << facts;

    // Every frame holds the source's picture: none black, none half-converted.
    const std::vector<Rgb> colours = frame_colours(take.video);
    ASSERT_EQ(colours.size(), static_cast<size_t>(take.written));
    for (size_t i = 0; i < colours.size(); ++i)
      ASSERT_TRUE(c.expected(colours[i])) << "frame " << i << ": " << colours[i].r << "," << colours[i].g << ","
                                          << colours[i].b;
  }
  portal_.set_node_name("testscreen");
}

TEST_F(CastRecording, RefusedOrCancelledShareStartsNothing) {
  for (const char* behaviour : {"refuse", "cancel"}) {
    SCOPED_TRACE(behaviour);
    ASSERT_TRUE(portal_.set_behaviour(behaviour));
    const std::string folder = dir_.path() + "/Recording_" + behaviour;
    CaptureEngine engine;
    auto started = engine.start("display_0", 30, folder);
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().starts_with("This desktop did not share its screen: ")) << started.error();
    EXPECT_FALSE(engine.is_active());
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

}  // namespace
}  // namespace tavlet::capture
