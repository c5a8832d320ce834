// The webcam recorder through its test seam: a generated source in place of
// the camera, recorded by the real FFmpeg.
#include "capture/webcam_recorder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "support/patience.h"

namespace tavlet::capture {
namespace {

using testing_support::kPatience;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generated 320x240 pattern at 15 fps; -re makes FFmpeg read it at its native rate, so the file's
// length follows the wall-clock time between start and stop.
const std::vector<std::string> kTestSource = {"-re", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15"};

// Asks ffprobe for the container duration. Returns -1 when the run fails or exits non-zero, or
// when its output starts with no number; from_chars stops at the trailing newline.
double probe_duration_s(const fs::path& file) {
  platform::SpawnOptions options;
  options.program = "ffprobe";
  options.args = {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file.string()};
  options.stdout_mode = platform::StdioMode::Pipe;
  options.stderr_mode = platform::StdioMode::Pipe;
  auto run = platform::run_to_completion(options, 20s);
  if (!run || !run->status.success()) return -1;
  double seconds = -1;
  const std::string& text = run->stdout_text;
  std::from_chars(text.data(), text.data() + text.size(), seconds);
  return seconds;
}

class WebcamRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name keep parallel runs and separate tests out of each other's folders;
    // remove_all clears what an earlier aborted run left.
    dir_ = fs::temp_directory_path() / ("tavlet_webcam_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Every recorder in this fixture reads the generated pattern rather than a camera.
    recorder_.set_input_args_for_testing(kTestSource);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  WebcamRecorder recorder_;
};

TEST_F(WebcamRecorderTest, RecordsFromTheStartSignalToTheStop) {
  // start only sets up a standby, so the recorder is not done until a stop.
  ASSERT_TRUE(recorder_.start("default_cam", dir_.string()));
  EXPECT_FALSE(recorder_.wait_until_done(100ms)) << "standby is not done";
  std::this_thread::sleep_for(200ms);
  const uint64_t start_ns = platform::qpc_now_ns();
  recorder_.begin_recording(start_ns);
  // FFmpeg's start-up is not recorded and can take a while on a loaded
  // machine: the 2 s count from its first frame.
  for (int i = 0; i < 500 && recorder_.first_frame_time_ns() == 0; ++i) std::this_thread::sleep_for(20ms);
  const uint64_t first_frame_ns = recorder_.first_frame_time_ns();
  // The first frame is stamped on the same qpc clock and must fall after the start signal.
  ASSERT_GT(first_frame_ns, start_ns);
  std::this_thread::sleep_for(2s);
  recorder_.stop(platform::qpc_now_ns());
  ASSERT_TRUE(recorder_.wait_until_done(kPatience));
  // The value read after the stop matches the one read while recording.
  EXPECT_EQ(recorder_.first_frame_time_ns(), first_frame_ns) << "only the first progress line counts";

  const double seconds = probe_duration_s(dir_ / "raw_webcam.mp4");
  // Two seconds of recording, with margins for FFmpeg's start-up and shutdown.
  EXPECT_GT(seconds, 1.8);
  EXPECT_LT(seconds, 3.2);
}

TEST_F(WebcamRecorderTest, PausesLandInTheManifestOnTheWebcamTimeLine) {
  // Hand-written manifest whose keys must survive the pause update.
  std::ofstream(dir_ / "capture_manifest.json") << R"({"fps":30,"source_id":"display_0"})";
  ASSERT_TRUE(recorder_.start("default_cam", dir_.string()));
  recorder_.begin_recording(platform::qpc_now_ns());
  for (int i = 0; i < 200 && recorder_.first_frame_time_ns() == 0; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_NE(recorder_.first_frame_time_ns(), 0u);
  const uint64_t first_ns = recorder_.first_frame_time_ns();
  std::this_thread::sleep_for(300ms);
  // t holds the instants of pause, resume, pause and stop, in that order.
  uint64_t t[4] = {platform::qpc_now_ns(), 0, 0, 0};
  recorder_.pause(t[0]);
  std::this_thread::sleep_for(400ms);
  t[1] = platform::qpc_now_ns();
  recorder_.resume(t[1]);
  std::this_thread::sleep_for(100ms);
  t[2] = platform::qpc_now_ns();
  recorder_.pause(t[2]);  // still paused at the stop
  std::this_thread::sleep_for(200ms);
  t[3] = platform::qpc_now_ns();
  recorder_.stop(t[3]);
  ASSERT_TRUE(recorder_.wait_until_done(kPatience));

  // Converts a qpc instant to whole milliseconds after the first frame, truncating, so 300.7 ms
  // gives 300.
  const auto ms = [&](uint64_t ns) { return (ns - first_ns) / 1'000'000; };
  const auto pauses = recorder_.pauses();
  // The second pause has no resume, and the stop closes it at t[3].
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(pauses[0].start_ms, ms(t[0]));
  EXPECT_EQ(pauses[0].end_ms, ms(t[1]));
  EXPECT_EQ(pauses[1].start_ms, ms(t[2]));
  EXPECT_EQ(pauses[1].end_ms, ms(t[3]));
  EXPECT_GE(pauses[0].start_ms, 300u);

  // Adds a webcam_pauses_ms array with start_ms and end_ms per pause, keeping the keys already
  // there.
  add_webcam_pauses_to_manifest(dir_.string(), pauses);
  std::ifstream in(dir_ / "capture_manifest.json");
  const auto manifest = nlohmann::json::parse(in);
  EXPECT_EQ(manifest["fps"], 30);
  EXPECT_EQ(manifest["source_id"], "display_0");
  ASSERT_EQ(manifest["webcam_pauses_ms"].size(), 2u);
  EXPECT_EQ(manifest["webcam_pauses_ms"][1]["start_ms"], pauses[1].start_ms);
  EXPECT_EQ(manifest["webcam_pauses_ms"][1]["end_ms"], pauses[1].end_ms);
}

TEST_F(WebcamRecorderTest, AStandbyThatNeverStartsTimesOutAndAStopEndsIt) {
  ASSERT_TRUE(recorder_.start("default_cam", dir_.string()));
  const auto before = std::chrono::steady_clock::now();
  // A standby that is never told to begin keeps the wait busy for its full timeout.
  EXPECT_FALSE(recorder_.wait_until_done(300ms));
  EXPECT_GE(std::chrono::steady_clock::now() - before, 300ms);
  recorder_.stop(platform::qpc_now_ns());
  EXPECT_TRUE(recorder_.wait_until_done(kPatience));
  // A stop before begin_recording leaves no video file behind.
  EXPECT_FALSE(fs::exists(dir_ / "raw_webcam.mp4"));
}

TEST_F(WebcamRecorderTest, ANewStartCancelsTheEarlierStandby) {
  const fs::path first = dir_ / "first";
  const fs::path second = dir_ / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  ASSERT_TRUE(recorder_.start("default_cam", first.string()));
  // The second start replaces the first standby before any recording begins.
  ASSERT_TRUE(recorder_.start("default_cam", second.string()));
  recorder_.begin_recording(platform::qpc_now_ns());
  std::this_thread::sleep_for(1s);
  recorder_.stop(platform::qpc_now_ns());
  ASSERT_TRUE(recorder_.wait_until_done(kPatience));
  // The short wait gives a late FFmpeg from the first standby time to create its file if one had
  // been launched.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(first / "raw_webcam.mp4")) << "the cancelled standby launched FFmpeg";
  EXPECT_TRUE(fs::exists(second / "raw_webcam.mp4"));
}

// A default-constructed recorder has nothing running, so even a zero wait succeeds.
TEST(WebcamRecorderIdle, ANewRecorderIsDone) {
  WebcamRecorder recorder;
  EXPECT_TRUE(recorder.wait_until_done(0ms));
  EXPECT_TRUE(recorder.pauses().empty());
}

}  // namespace
}  // namespace tavlet::capture
