/*
 * Runs run_smart_trim end to end on a temporary session folder whose tracks are generated by
 * FFmpeg's aevalsrc. Each case checks the cuts, or their JSON form, for 16-bit, float, mixed and
 * video-only audio, for a WAV header left with zero sizes, and for the all-silence safeguard, the
 * error cases and the default folder. to_millis and mouse_samples_from_tracking are tested
 * directly at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/child_process.h"
#include "smart_trim/audio_loading.h"
#include "smart_trim/smart_trim_command.h"

namespace tavlet::smart_trim {
namespace {
namespace fs = std::filesystem;

class SmartTrimCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX part in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/tavlet_trim_XXXXXX";
    dir_ = fs::path(mkdtemp(pattern));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Audio made by FFmpeg from an expression of t (seconds).
  void make_audio(const fs::path& path, const std::string& expression, double seconds,
                  std::vector<std::string> extra = {}, int rate_hz = 48000) {
    platform::SpawnOptions options;
    options.program = "ffmpeg";
    // aevalsrc generates the samples from the expression at rate s for d seconds.
    options.args = {"-y", "-v", "error", "-f", "lavfi", "-i",
                    "aevalsrc=" + expression + ":s=" + std::to_string(rate_hz) + ":d=" + std::to_string(seconds)};
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    // The file: prefix keeps FFmpeg from reading the path as an option or protocol.
    options.args.push_back("file:" + path.string());
    auto run = platform::run_to_completion(options, std::chrono::seconds(60));
    ASSERT_TRUE(run && run->status.success()) << (run ? run->stderr_text : run.error());
  }

  // projects_root points at the temporary folder, which the default-folder test relies on.
  SmartTrimContext context() const {
    SmartTrimContext c;
    c.projects_root = dir_.string();
    return c;
  }
  fs::path dir_;
};

// Voice in the first second of every four, silence otherwise.
const std::string kBursts = "if(lt(mod(t\\,4)\\,1)\\,0.5*sin(2*PI*440*t)\\,0)";

// kBursts gives voice in 0–1 s and 4–5 s. The first silence becomes 1120–3880, padded on both
// sides. The last silence reaches the end of the file and is cut at 5120–8000 with no padding
// after it. Total trimmed is 2760+2880 = 5640 over four segments (keep, cut, keep, cut). The ids
// carry the start and the cut's position in that list (1 and 3). The 500 px move in 100 ms at 6000
// ms labels the second cut mouse_silence.
TEST_F(SmartTrimCommand, CutsSilencesOfARealSessionAndLabelsMouseActivity) {
  make_audio(dir_ / "mic_track.wav", kBursts, 8, {"-c:a", "pcm_s16le"});
  // The temporary stream is flushed and closed at the end of the statement, so the file is whole
  // before the run.
  std::ofstream(dir_ / "tracking_events.json") << R"([
    {"timestamp_ms": 6000, "event_type": {"type": "mouse_move", "x": 0, "y": 0, "x_ratio": 0, "y_ratio": 0}},
    {"timestamp_ms": 6100, "event_type": {"type": "mouse_move", "x": 500, "y": 0, "x_ratio": 0.3, "y_ratio": 0}},
    {"timestamp_ms": 6200, "event_type": {"type": "key_press", "key": "A", "shortcut": "A", "action": "down"}}
  ])";
  SmartTrimArgs args;
  args.dir_path = dir_.string();
  args.cut_active_mouse_silence = true;
  auto result = run_smart_trim(args, context());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(to_json(*result).dump(),
            R"({"cuts":[{"id":"smart_cut_1120_1","startMs":1120,"endMs":3880,"cutType":"dead_silence"},)"
            R"({"id":"smart_cut_5120_3","startMs":5120,"endMs":8000,"cutType":"mouse_silence"}],)"
            R"("total_trimmed_ms":5640,"total_accelerated_ms":0,"segments_count":4})");
}

TEST_F(SmartTrimCommand, FloatTracksAndVideoFallbackGiveTheSameCuts) {
  make_audio(dir_ / "mic_track.wav", kBursts, 8, {"-c:a", "pcm_f32le"});
  SmartTrimArgs args;
  args.dir_path = dir_.string();
  auto from_float = run_smart_trim(args, context());
  ASSERT_TRUE(from_float) << from_float.error();
  ASSERT_EQ(from_float->cuts.size(), 2u);

  fs::remove(dir_ / "mic_track.wav");
  // The stub mic track is only 100 bytes, so the audio must come from the AAC track in
  // raw_screen.mp4.
  std::ofstream(dir_ / "mic_track.wav") << std::string(100, 'x');  // 100 bytes: skipped
  make_audio(dir_ / "raw_screen.mp4", kBursts, 8, {"-c:a", "aac"});
  auto from_video = run_smart_trim(args, context());
  ASSERT_TRUE(from_video) << from_video.error();
  ASSERT_EQ(from_video->cuts.size(), 2u);
  // After going through AAC the boundary is only checked to within 40 ms of the exact 1120.
  EXPECT_NEAR(static_cast<double>(from_video->cuts[0].start_ms), 1120, 40);
}

// The cuts equal the mono 48 kHz result exactly, so tracks of different rates and channel counts
// have to line up on one time axis.
TEST_F(SmartTrimCommand, ProposesFromTheMixOfMicrophoneAndSystemAudio) {
  // The voice is only in the system track (stereo, 48 kHz); the microphone
  // (mono, 44.1 kHz) is silent: the cuts are where both are silent.
  make_audio(dir_ / "mic_track.wav", "0", 8, {"-c:a", "pcm_f32le"}, 44100);
  make_audio(dir_ / "system_audio_track.wav", kBursts, 8, {"-c:a", "pcm_f32le", "-ac", "2"});
  SmartTrimArgs args;
  args.dir_path = dir_.string();
  auto result = run_smart_trim(args, context());
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->cuts.size(), 2u);
  EXPECT_EQ(result->cuts[0].start_ms, 1120u);
  EXPECT_EQ(result->cuts[0].end_ms, 3880u);
  EXPECT_EQ(result->cuts[1].start_ms, 5120u);
  EXPECT_EQ(result->cuts[1].end_ms, 8000u);
}

TEST_F(SmartTrimCommand, AnInterruptedTracksHeaderIsRepairedAndReadWhole) {
  make_audio(dir_ / "mic_track.wav", kBursts, 8, {"-c:a", "pcm_f32le"});
  const uint64_t length = fs::file_size(dir_ / "mic_track.wav");
  {
    // As a killed recording leaves it: both sizes still 0.
    std::fstream file(dir_ / "mic_track.wav", std::ios::binary | std::ios::in | std::ios::out);
    const uint32_t zero = 0;
    // Offset 4 holds the RIFF size.
    file.seekp(4);
    file.write(reinterpret_cast<const char*>(&zero), 4);
    std::string head(512, '\0');
    file.seekg(0);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Clears any failure state from the read so that the seek and write after it take effect.
    file.clear();
    // The data chunk's size field follows its four-byte tag, found within the first 512 bytes.
    file.seekp(static_cast<std::streamoff>(head.find("data") + 4));
    file.write(reinterpret_cast<const char*>(&zero), 4);
  }
  SmartTrimArgs args;
  args.dir_path = dir_.string();
  auto result = run_smart_trim(args, context());
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->cuts.size(), 2u);
  // The last cut still ends at 8000, so all of the audio was read despite the zero sizes.
  EXPECT_EQ(result->cuts[1].end_ms, 8000u);
  std::ifstream file(dir_ / "mic_track.wav", std::ios::binary);
  std::string head(512, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  uint32_t riff = 0, data = 0;
  std::memcpy(&riff, head.data() + 4, 4);
  const size_t data_at = head.find("data");
  std::memcpy(&data, head.data() + data_at + 4, 4);
  // The expected repaired values: the RIFF size is the file length minus 8, and the data size is
  // whatever follows the data chunk's 8-byte header.
  EXPECT_EQ(riff, length - 8);
  EXPECT_EQ(data, length - data_at - 8);
}

// A silent track of 3001 ms gives no cuts and a single segment, while exactly 3000 ms still gives
// one cut, so the safeguard applies only above 3000 ms.
TEST_F(SmartTrimCommand, SafeguardAndEmptyResults) {
  make_audio(dir_ / "system_audio_track.wav", "0", 3.001, {"-c:a", "pcm_s16le"});
  SmartTrimArgs args;
  args.dir_path = dir_.string();
  auto silent = run_smart_trim(args, context());
  ASSERT_TRUE(silent);
  EXPECT_EQ(to_json(*silent).dump(), R"({"cuts":[],"total_trimmed_ms":0,"total_accelerated_ms":0,"segments_count":1})");

  fs::remove(dir_ / "system_audio_track.wav");
  make_audio(dir_ / "system_audio_track.wav", "0", 3.0, {"-c:a", "pcm_s16le"});
  auto three_seconds = run_smart_trim(args, context());
  ASSERT_TRUE(three_seconds);
  EXPECT_EQ(three_seconds->cuts.size(), 1u) << "the safeguard needs more than 3000 ms";

  // A folder that does not exist is an error naming the path.
  auto missing = run_smart_trim(SmartTrimArgs{.dir_path = (dir_ / "nope").string()}, context());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Session directory does not exist: " + (dir_ / "nope").string());

  // An existing folder with no audio succeeds with zero segments.
  fs::create_directories(dir_ / "empty");
  auto empty = run_smart_trim(SmartTrimArgs{.dir_path = (dir_ / "empty").string()}, context());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->segments_count, 0u);
}

// With no dir_path, current_session_dir is used when set; otherwise projects_root is used.
TEST_F(SmartTrimCommand, FolderDefaultsToCurrentSessionThenProjectsFolder) {
  auto context_with = context();
  context_with.current_session_dir = (dir_ / "missing_session").string();
  auto current = run_smart_trim({}, context_with);
  ASSERT_FALSE(current);
  EXPECT_EQ(current.error(), "Session directory does not exist: " + (dir_ / "missing_session").string());
  auto root = run_smart_trim({}, context());
  ASSERT_TRUE(root) << "the projects folder holds no audio of its own: empty result";
  EXPECT_TRUE(root->cuts.empty());
}

TEST(SmartTrimArgs, MillisecondConversion) {
  struct Case {
    double value;
    uint64_t expected;
  } cases[] = {{-5, 0}, {249.5, 250}, {249.4, 249}, {0, 0}, {NAN, 0}, {1e30, UINT64_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(to_millis(c.value), c.expected);
  }
}

// Only the two click entries become samples; scroll and non-object entries are skipped. −3 becomes
// 0, x 1.5 becomes 0, and 4294967297 (2^32+1) keeps its low 32 bits, 1. Non-array text, trailing
// junk and malformed JSON give nothing.
TEST(SmartTrimTracking, MouseSamplesFromTrackingText) {
  const auto samples = mouse_samples_from_tracking(R"([
    {"timestamp_ms": 10, "event_type": {"type": "click", "x": 1, "y": 2, "button": "left", "action": "press"}},
    {"timestamp_ms": -3, "event_type": {"type": "click", "x": 1.5, "y": 4294967297, "action": "release"}},
    {"timestamp_ms": 30, "event_type": {"type": "scroll", "delta": 1, "x": 0, "y": 0}},
    "garbage"
  ])");
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_TRUE(samples[0].pressed);
  EXPECT_EQ(samples[0].x, 1);
  EXPECT_EQ(samples[1].timestamp_ms, 0u);
  EXPECT_EQ(samples[1].x, 0);
  EXPECT_EQ(samples[1].y, 1) << "lower 32 bits of a 64-bit coordinate";
  EXPECT_FALSE(samples[1].pressed);
  EXPECT_TRUE(mouse_samples_from_tracking("{}").empty());
  EXPECT_TRUE(mouse_samples_from_tracking(R"([{"timestamp_ms": 1, "event_type": {"type": "click"}}] x)").empty());
  EXPECT_TRUE(mouse_samples_from_tracking(R"([{"timestamp_ms": 1, "event_type": {"type": "click", "x": }}])").empty());
}

}  // namespace
}  // namespace tavlet::smart_trim
