/*
 * Checks the timing arithmetic of an export. This covers output and work sizes, frame rate limits,
 * snapping cuts to the frame grid, frame counts, and the cut-select expressions. It also checks
 * how a session's real duration is measured from its tracking, timestamp and audio files. The
 * duration tests write those files into a per-test temp directory and stand in a lookup table for
 * the audio probe. The track-header test runs ffmpeg to make real WAV files.
 */
#include "export/export_timing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "platform/child_process.h"

namespace tavlet::exporter {
namespace {

namespace fs = std::filesystem;

// Resolution text is trimmed and matched without case. Any unknown or empty text falls back to
// 1080p.
TEST(ExportTiming, ResolutionAndFps) {
  const std::pair<const char*, FrameSize> cases[] = {
      {" 4K ", {3840, 2160}}, {"2160P", {3840, 2160}}, {"2k", {2560, 1440}},
      {"1440p", {2560, 1440}}, {"720p", {1280, 720}}, {"1080p", {1920, 1080}},
      {"480p", {1920, 1080}}, {"", {1920, 1080}},
  };
  for (auto [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(output_size_for(text), want);
  }
  // The frame rate is clamped to the range 1 to 240.
  EXPECT_EQ(clamp_fps(0), 1u);
  EXPECT_EQ(clamp_fps(60), 60u);
  EXPECT_EQ(clamp_fps(241), 240u);
  EXPECT_EQ(clamp_fps(1000), 240u);
}

// The work size is the source size when the source is smaller than the output (flagging an
// upscale), and otherwise the output size. Odd sides are rounded down to even, for example
// 1001x563 becomes 1000x562, and each side is at least 16.
TEST(ExportTiming, WorkSize) {
  struct Case { FrameSize source, output, work; bool upscale; };
  const Case cases[] = {
      {{1280, 720}, {1920, 1080}, {1280, 720}, true},
      {{3840, 2160}, {1920, 1080}, {1920, 1080}, false},
      {{1920, 1080}, {1920, 1080}, {1920, 1080}, false},
      {{1366, 768}, {1920, 1080}, {1366, 768}, true},
      {{1001, 563}, {3840, 2160}, {1000, 562}, true},  // made even
      {{4, 4}, {1920, 1080}, {16, 16}, true},           // at least 16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.width << "x" << c.source.height);
    auto w = work_size_for(c.source, c.output);
    EXPECT_EQ(w.size, c.work);
    EXPECT_EQ(w.needs_upscale, c.upscale);
  }
}

// Spaces and a leading plus sign are tolerated. A zero side, empty text or non-numeric text gives
// nullopt.
TEST(ExportTiming, SourceSizeProbeText) {
  EXPECT_EQ(parse_source_size("1280x720\n"), (FrameSize{1280, 720}));
  EXPECT_EQ(parse_source_size(" +640 x 480 "), (FrameSize{640, 480}));
  EXPECT_EQ(parse_source_size("0x720"), std::nullopt);
  EXPECT_EQ(parse_source_size(""), std::nullopt);
  EXPECT_EQ(parse_source_size("abc"), std::nullopt);
}

TEST(ExportTiming, AlignCutsToFrames) {
  struct Case {
    const char* name;
    std::vector<CutRegion> cuts;
    uint64_t in, out;
    uint32_t fps;
    std::vector<CutRegion> want;
  };
  // Each cut edge moves to the nearest frame at the given fps. At 30 fps, 10 ms rounds to frame 0
  // and 20 ms to frame 1 (33 ms), while 5 to 10 ms rounds to frame 0 at both ends and is dropped.
  // Results are sorted, touching or nested cuts merge, and cuts are clipped to [in, out], with out
  // 0 meaning no end clip.
  const Case cases[] = {
      {"on grid", {{100, 200}}, 0, 0, 30, {{100, 200}}},
      {"snaps out", {{10, 20}}, 0, 0, 30, {{0, 33}}},
      {"snaps to nothing", {{5, 10}}, 0, 0, 30, {}},
      {"touching merge", {{1000, 2000}, {2000, 3000}}, 0, 0, 30, {{1000, 3000}}},
      {"nested merge", {{1000, 3000}, {1500, 2000}}, 0, 0, 30, {{1000, 3000}}},
      {"sorted", {{3000, 3100}, {1000, 1100}}, 0, 0, 10, {{1000, 1100}, {3000, 3100}}},
      {"clipped at in", {{500, 2000}}, 1000, 5000, 30, {{1000, 2000}}},
      {"clipped at out", {{4000, 9000}}, 1000, 5000, 30, {{4000, 5000}}},
      {"no end clip without out", {{4000, 9000}}, 1000, 0, 30, {{4000, 9000}}},
      {"empty or before range", {{2000, 2000}, {100, 900}, {6000, 7000}}, 1000, 5000, 30, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(align_cuts_to_frames(c.cuts, c.in, c.out, c.fps), c.want);
  }
}

TEST(ExportTiming, FrameCountsAndCutMembership) {
  // The fourth argument is milliseconds cut: 5000 ms at 30 fps is 150 frames, and removing 1000 ms
  // leaves 120.
  EXPECT_EQ(net_frame_count(0, 5000, 0, 0, 30), 150u);
  EXPECT_EQ(net_frame_count(0, 5000, 0, 1000, 30), 120u);
  // When out is 0, the range runs to the third argument: from 5000 to 20000 ms is 15 s, or 450
  // frames at 30 fps.
  EXPECT_EQ(net_frame_count(5000, 0, 20000, 0, 30), 450u);  // range runs to the end
  EXPECT_EQ(net_frame_count(5000, 0, 0, 0, 30), 0u);
  // Cuts longer than the range give 0, not a wrapped unsigned count.
  EXPECT_EQ(net_frame_count(0, 1000, 0, 5000, 30), 0u);

  const std::vector<CutRegion> cuts = {{1000, 2000}};
  // Cut membership is half-open: the start is inside and the end is outside.
  EXPECT_FALSE(in_cut(cuts, 999.9));
  EXPECT_TRUE(in_cut(cuts, 1000));
  EXPECT_TRUE(in_cut(cuts, 1999.9));
  EXPECT_FALSE(in_cut(cuts, 2000));
  // 30 frames of 5 s fall in a one-second cut: 150 decoded, 120 kept.
  int kept = 0;
  for (uint64_t i = 0; i < 150; ++i) kept += !in_cut(cuts, frame_time_ms(0, i, 30));
  EXPECT_EQ(kept, 120);
}

TEST(ExportTiming, SpeedDecision) {
  // A 61 s real duration against 60 s of video is close enough to need no change. At 62 s, the
  // ratio 62 / 60 = 1.0333 is returned.
  const RealDuration r61{61.0, "audio track"}, r62{62.0, "timestamps.bin"};
  EXPECT_EQ(decide_speed_ratio(r61, 60.0), std::nullopt);
  auto ratio = decide_speed_ratio(r62, 60.0);
  ASSERT_TRUE(ratio);
  EXPECT_NEAR(*ratio, 1.033333, 1e-6);
  EXPECT_EQ(decide_speed_ratio(std::nullopt, 60.0), std::nullopt);
  EXPECT_EQ(decide_speed_ratio(r62, std::nullopt), std::nullopt);
  // Although 0.4 against 0.2 is a ratio of 2, such short durations give no ratio.
  EXPECT_EQ(decide_speed_ratio(RealDuration{0.4, "x"}, 0.2), std::nullopt);
}

TEST(ExportTiming, CutSelectTermsUseHalfOpenRanges) {
  std::optional<std::vector<CutRegion>> cuts = std::vector<CutRegion>{{500, 1500}, {100, 400}, {3000, 3040}};
  // Cuts are made relative to in = 1000 ms and sorted. The cut from 100 to 400 lies before in and
  // is dropped, the cut from 500 to 1500 is clipped to 0 to 0.5 s, and 3000 to 3040 becomes 2.000
  // to 2.040 s. Each term selects [start, end) with gte times lt, and the terms are joined with +.
  EXPECT_EQ(cut_select_terms(cuts, 1000), "gte(t,0.000)*lt(t,0.500)+gte(t,2.000)*lt(t,2.040)");
  EXPECT_EQ(cut_select_terms(std::nullopt, 0), "");
  EXPECT_DOUBLE_EQ(cut_seconds_before(cuts, 1000, 1.0), 0.5);
  // At 2.02 s, the whole 0.5 s cut plus 0.02 s of the cut from 2.000 s lie before that time,
  // giving 0.52.
  EXPECT_DOUBLE_EQ(cut_seconds_before(cuts, 1000, 2.02), 0.52);
}

// Each test gets its own temp directory, named from the random seed and test name, and it is
// removed afterwards.
class RealDurationTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tavlet_duration_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const std::string& data) {
    std::ofstream(dir / name, std::ios::binary) << data;
  }
  // Packs each value as 8 bytes in native byte order, then appends extra zero bytes that form no
  // whole entry.
  static std::string u64s(std::initializer_list<uint64_t> values, size_t extra = 0) {
    std::string s;
    for (uint64_t v : values) s.append(reinterpret_cast<const char*>(&v), 8);
    s.append(extra, '\0');
    return s;
  }
  fs::path dir;
};

TEST_F(RealDurationTest, SourcesInOrder) {
  std::map<std::string, uint64_t> probed;
  // Stands in for the audio probe: a file name found in the map reports that many milliseconds,
  // and any other name reports nothing.
  auto probe = [&](const std::string& path) -> std::optional<uint64_t> {
    auto it = probed.find(fs::path(path).filename().string());
    if (it == probed.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_FALSE(measure_real_duration(dir.string(), probe));

  // Both timestamp_ms and timestamp are accepted as keys, and a non-object or a string timestamp
  // is skipped. The result is 2500.5 ms, or 2.5005 s.
  write("tracking_events.json", R"([{"timestamp_ms":100},{"timestamp":2500.5},"x",{"timestamp_ms":"9"}])");
  auto d = measure_real_duration(dir.string(), probe);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->source, "tracking_events.json");
  EXPECT_DOUBLE_EQ(d->seconds, 2.5005);

  // The timestamps are nanoseconds, and the duration is last minus first, (4e9 - 1e9) ns = 3.0 s.
  // The timestamp file takes precedence over the tracking events.
  write("timestamps.bin", u64s({1'000'000'000, 5, 4'000'000'000}, 7));  // trailing bytes ignored
  d = measure_real_duration(dir.string(), probe);
  EXPECT_EQ(d->source, "timestamps.bin");
  EXPECT_DOUBLE_EQ(d->seconds, 3.0);

  // A short microphone track decides the audio step: the system track is not asked.
  write("mic_track.wav", "x");
  write("system_audio_track.wav", "x");
  probed = {{"mic_track.wav", 300}, {"system_audio_track.wav", 9000}};
  EXPECT_EQ(measure_real_duration(dir.string(), probe)->source, "timestamps.bin");
  // At 7000 ms, the microphone track now wins over the 3 s from timestamps.bin.
  probed["mic_track.wav"] = 7000;
  d = measure_real_duration(dir.string(), probe);
  EXPECT_EQ(d->source, "audio track");
  EXPECT_DOUBLE_EQ(d->seconds, 7.0);
}

// The recorded tracks are measured from their headers without starting
// ffprobe; what the track reader does not take (24-bit samples, not a WAV)
// is ffprobe's to measure.
TEST_F(RealDurationTest, RecordedTrackLengthsFromTheHeaderOrFfprobe) {
  struct Case {
    const char* name;
    // An empty make list writes the five bytes "RIFF?" instead of running ffmpeg.
    std::vector<std::string> make;  // ffmpeg arguments before the output; none: the text "RIFF?"
    std::optional<uint64_t> ms, ms_without_ffprobe;
  };
  const Case cases[] = {
      {"float 48 kHz", {"-i", "sine=sample_rate=48000:duration=2.5", "-c:a", "pcm_f32le"}, 2500, 2500},
      {"16-bit 44.1 kHz stereo",
       {"-i", "sine=sample_rate=44100:duration=1.25", "-ac", "2", "-c:a", "pcm_s16le"}, 1250, 1250},
      {"24-bit", {"-i", "sine=sample_rate=48000:duration=1.5", "-c:a", "pcm_s24le"}, 1500, std::nullopt},
      {"not a WAV", {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string track = (dir / "mic_track.wav").string();
    fs::remove(track);
    if (c.make.empty()) {
      write("mic_track.wav", "RIFF?");
    } else {
      // Makes the track with ffmpeg's lavfi sine source, allowing up to 60 s for it to finish.
      platform::SpawnOptions make{.program = "ffmpeg"};
      make.args = {"-v", "error", "-y", "-f", "lavfi"};
      make.args.insert(make.args.end(), c.make.begin(), c.make.end());
      make.args.push_back(track);
      auto made = platform::run_to_completion(make, std::chrono::seconds(60));
      ASSERT_TRUE(made && made->status.success());
    }
    EXPECT_EQ(recorded_track_duration_ms("ffprobe", track), c.ms);
    // With an ffprobe path that does not exist, only the header reader answers: float and 16-bit
    // tracks still measure, and the 24-bit track gives nullopt.
    EXPECT_EQ(recorded_track_duration_ms("/nonexistent/ffprobe", track), c.ms_without_ffprobe);
  }
}

TEST_F(RealDurationTest, ShortTimestampFileIsIgnored) {
  // Fifteen bytes hold only one whole entry, so there is no second timestamp to span a duration,
  // and the file is not used.
  write("timestamps.bin", u64s({0}, 7));
  auto none = [](const std::string&) -> std::optional<uint64_t> { return std::nullopt; };
  EXPECT_FALSE(measure_real_duration(dir.string(), none));
}

}  // namespace
}  // namespace tavlet::exporter
