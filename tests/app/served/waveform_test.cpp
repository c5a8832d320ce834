// get_audio_waveform on generated WAV files: values placed by time, the mix of
// the two tracks, ranges coarse and fine, the folder fallbacks and the
// argument checks.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/served/audio_waveform.h"
#include "audio/wav_writer.h"
#include "served_test_util.h"

namespace tavlet::served_test {
namespace {

// Writes interleaved float samples through WavWriter, mono 48 kHz unless told otherwise; a failed
// ASSERT here ends only this helper, but still marks the test failed.
void write_float_wav(const std::string& path, const std::vector<float>& samples, uint32_t channels = 1,
                     uint32_t rate_hz = 48000) {
  auto writer = audio::WavWriter::create(path, channels, rate_hz);
  ASSERT_TRUE(writer.has_value()) << writer.error();
  ASSERT_TRUE(writer->append(samples).has_value());
  ASSERT_TRUE(writer->finalize().has_value());
}

// A plain 16-bit PCM file, as another program would write it.
void write_pcm16_wav(const std::string& path, const std::vector<int16_t>& samples) {
  // Both lambdas append little-endian bytes, lowest first, as the RIFF format stores integers.
  auto u32 = [](std::string& out, uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i)); };
  auto u16 = [](std::string& out, uint16_t v) { out += static_cast<char>(v); out += static_cast<char>(v >> 8); };
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::string bytes = "RIFF";
  // The RIFF size counts what follows it: "WAVE" (4), the fmt chunk with its header (24) and the
  // data header (8), hence 36 plus the samples; 4800 samples give 36 + 9600.
  u32(bytes, 36 + data_bytes);
  bytes += "WAVEfmt ";
  u32(bytes, 16);
  // Format 1 is integer PCM, then one channel at 48000 Hz, a byte rate of 96000 (48000 x 2 bytes),
  // a block of 2 bytes and 16 bits per sample.
  u16(bytes, 1);
  u16(bytes, 1);
  u32(bytes, 48000);
  u32(bytes, 96000);
  u16(bytes, 2);
  u16(bytes, 16);
  bytes += "data";
  u32(bytes, data_bytes);
  for (int16_t s : samples) u16(bytes, static_cast<uint16_t>(s));
  std::ofstream(path, std::ios::binary) << bytes;
}

// On an error answer the failure is recorded and "[]" is parsed instead, so callers see an empty
// vector and their size checks report it.
std::vector<float> waveform_of(app::AppState& state, const nlohmann::json& args) {
  const auto answer = call(state, "get_audio_waveform", args.dump());
  EXPECT_TRUE(answer.ok) << answer.text;
  return nlohmann::json::parse(answer.ok ? answer.text : "[]").get<std::vector<float>>();
}

// `seconds` of mono 48 kHz: `level` (a constant, so its RMS is itself) from
// `on_ms` to `off_ms`, silence elsewhere.
std::vector<float> tone_between(double seconds, double on_ms, double off_ms, float level) {
  // At 48 kHz a millisecond is 48 samples, so on_ms 500 starts at index 24000 and off_ms 750 stops
  // before 36000; samples past the end are never written.
  std::vector<float> samples(static_cast<size_t>(seconds * 48000), 0.0f);
  for (size_t i = static_cast<size_t>(on_ms * 48); i < static_cast<size_t>(off_ms * 48) && i < samples.size(); ++i) {
    // Alternating signs keep the RMS at level while the average of the samples is zero.
    samples[i] = (i % 2 == 0) ? level : -level;
  }
  return samples;
}

// The value the tests expect where the track is silent, distinct from the 0 given past the end of
// the recording.
constexpr float kFloor = 0.05f;

TEST(AudioWaveform, ValuesStandAtTheirTime) {
  TempFolder dir;
  // Silence, then 0.2 (x3 = 0.6) from 500 ms to 750 ms, then silence to 1 s.
  write_float_wav(dir.file("mic_track.wav"), tone_between(1.0, 500, 750, 0.2f));
  auto state = session_only_state();
  struct Case {
    const char* name;
    nlohmann::json args;
    std::vector<float> expected;
  };
  // With 1 s in quarters the tone fills only 500–750 ms; 300–700 ms in 100 ms steps puts it in the
  // last two; in 480–520 ms half the stretch holds 0.2, an RMS of 0.2·√0.5 ≈ 0.1414, times 3 is
  // 0.42426; 497–503 ms in 1 ms steps turns on at the fourth value; from 900 ms only the first 100
  // ms lies inside the track; an end before the start keeps the count but gives zeros.
  const std::vector<Case> cases = {
      {"whole recording in quarters, without a range", {{"numPeaks", 4}}, {kFloor, kFloor, 0.6f, kFloor}},
      {"a coarse range from the 10 ms levels", {{"numPeaks", 4}, {"startMs", 300}, {"endMs", 700}},
       {kFloor, kFloor, 0.6f, 0.6f}},
      {"a stretch across the onset is the mean of its parts", {{"numPeaks", 1}, {"startMs", 480}, {"endMs", 520}},
       {0.42426f}},
      {"1 ms steps read from the track", {{"numPeaks", 6}, {"startMs", 497}, {"endMs", 503}},
       {kFloor, kFloor, kFloor, 0.6f, 0.6f, 0.6f}},
      {"after the end: 0", {{"numPeaks", 4}, {"startMs", 900}, {"endMs", 1300}}, {kFloor, 0.0f, 0.0f, 0.0f}},
      {"a range that ends before it starts: zeros", {{"numPeaks", 2}, {"startMs", 900}, {"endMs", 100}}, {0.0f, 0.0f}},
      {"no numPeaks means 120", nlohmann::json::object(), std::vector<float>(120, -1.0f)},
      {"numPeaks 0 gives nothing", {{"numPeaks", 0}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json args = c.args;
    args["dirPath"] = dir.path();
    const auto values = waveform_of(state, args);
    ASSERT_EQ(values.size(), c.expected.size());
    for (size_t i = 0; i < values.size(); ++i) {
      if (c.expected[i] < 0) continue;  // only the count matters
      EXPECT_NEAR(values[i], c.expected[i], 0.002f) << "value " << i;
    }
  }
}

// Traced with the expected values: the system track counts at 0.8 when a microphone track exists,
// so 0.25 gives 0.25·0.8·3 = 0.6 and with a 0.1 microphone (0.1 + 0.2)·3 = 0.9; alone, 0.1 becomes
// 0.1·3 = 0.3; a 0.5 microphone gives 1.5, clamped to 1.
TEST(AudioWaveform, FollowsTheMixOfMicrophoneAndSystemAudio) {
  struct Case {
    const char* name;
    std::optional<float> mic;  // level of a 1 s mono 48 kHz microphone track
    std::optional<float> system;
    uint32_t system_channels;
    uint32_t system_rate_hz;
    float expected;
  };
  const std::vector<Case> cases = {
      {"a silent microphone and a loud system track: the system's sound at 0.8", 0.0f, 0.25f, 1, 48000, 0.6f},
      {"both add up", 0.1f, 0.25f, 1, 48000, 0.9f},
      {"a system track of another rate and channel count", 0.0f, 0.25f, 2, 44100, 0.6f},
      {"system audio alone keeps its own level", std::nullopt, 0.1f, 2, 48000, 0.3f},
      {"loud is clamped to 1", 0.5f, std::nullopt, 1, 48000, 1.0f},
  };
  auto state = session_only_state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    // Constant values: their RMS is the value, and the mix is their weighted sum.
    if (c.mic) write_float_wav(dir.file("mic_track.wav"), std::vector<float>(48000, *c.mic));
    if (c.system) {
      // One second of frames at the track's own rate, each frame holding one sample per channel.
      const size_t frames = c.system_rate_hz;
      write_float_wav(dir.file("system_audio_track.wav"), std::vector<float>(frames * c.system_channels, *c.system),
                      c.system_channels, c.system_rate_hz);
    }
    // Each case is read both over the whole recording in five values and over 100–105 ms in 1 ms
    // steps, so the coarse and fine readings must agree.
    for (const auto& range : {nlohmann::json{{"numPeaks", 5}}, nlohmann::json{{"numPeaks", 5}, {"startMs", 100}, {"endMs", 105}}}) {
      nlohmann::json args = range;
      args["dirPath"] = dir.path();
      const auto values = waveform_of(state, args);
      ASSERT_EQ(values.size(), 5u);
      for (float v : values) EXPECT_NEAR(v, c.expected, 0.002f);
    }
  }
}

TEST(AudioWaveform, SessionsWithoutSound) {
  auto state = session_only_state();
  {
    SCOPED_TRACE("an empty mic track and no system track");
    TempFolder dir;
    write_float_wav(dir.file("mic_track.wav"), {});
    // An empty track, like no track at all, is a successful answer with no values, not an error.
    EXPECT_TRUE(waveform_of(state, {{"dirPath", dir.path()}}).empty());
  }
  {
    SCOPED_TRACE("no files");
    TempFolder dir;
    EXPECT_TRUE(waveform_of(state, {{"dirPath", dir.path()}}).empty());
  }
  {
    SCOPED_TRACE("a 16-bit track of another program counts; backslashes are separators");
    TempFolder dir;
    // 16384 / 32768 is 0.5, which times 3 is 1.5 and is clamped to 1.0.
    write_pcm16_wav(dir.file("mic_track.wav"), std::vector<int16_t>(4800, 16384));  // 0.5
    std::string with_backslashes = dir.path();
    // Every forward slash becomes a backslash, and the command still finds the track.
    for (auto& c : with_backslashes) if (c == '/') c = '\\';
    EXPECT_EQ(waveform_of(state, {{"dirPath", with_backslashes}, {"numPeaks", 3}}), std::vector<float>(3, 1.0f));
  }
}

TEST(AudioWaveform, CurrentSessionWhenNoFolderIsGiven) {
  TempFolder dir;
  write_float_wav(dir.file("mic_track.wav"), std::vector<float>(4800, 0.5f));
  auto state = session_only_state();
  // Without dirPath the folder set in the session cell is read; 4800 samples are 100 ms at 48 kHz,
  // and 0.5 clamps to 1.0 as above.
  state.current_session_dir->set(dir.path());
  EXPECT_EQ(waveform_of(state, {{"numPeaks", 60}}), std::vector<float>(60, 1.0f));
}

TEST(AudioWaveform, ALongRecordingIsMeasuredOnceAndAnsweredWhole) {
  TempFolder dir;
  // Three minutes, measured on several threads, a tone from 2:00 to 2:30 only.
  {
    auto writer = audio::WavWriter::create(dir.file("mic_track.wav"), 1, 48000);
    ASSERT_TRUE(writer.has_value());
    // One second of samples is reused and refilled, so the test never holds the whole three
    // minutes in memory.
    std::vector<float> second(48000, 0.0f);
    for (int s = 0; s < 180; ++s) {
      std::fill(second.begin(), second.end(), s >= 120 && s < 150 ? 0.2f : 0.0f);
      ASSERT_TRUE(writer->append(second).has_value());
    }
    ASSERT_TRUE(writer->finalize().has_value());
  }
  auto state = session_only_state();
  // Six values over 180 s are 30 s each; the tone's 120–150 s is the fifth, index 4.
  const auto halves = waveform_of(state, {{"dirPath", dir.path()}, {"numPeaks", 6}});
  std::vector<float> expected(6, kFloor);
  expected[4] = 0.6f;
  ASSERT_EQ(halves.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(halves[i], expected[i], 0.002f) << "half-minute " << i;
  // Every 10 ms of it in one answer, from the levels kept.
  const auto all = waveform_of(state, {{"dirPath", dir.path()}, {"numPeaks", 18000}, {"startMs", 0}, {"endMs", 180000}});
  // 18000 values over 180000 ms are 10 ms each, so index 12000 starts at 120 s and 15000 at 150 s,
  // the edges of the tone.
  ASSERT_EQ(all.size(), 18000u);
  EXPECT_NEAR(all[11999], kFloor, 0.002f);
  EXPECT_NEAR(all[12000], 0.6f, 0.002f);
  EXPECT_NEAR(all[14999], 0.6f, 0.002f);
  EXPECT_NEAR(all[15000], kFloor, 0.002f);
}

TEST(AudioWaveform, ArgumentsOutOfBounds) {
  auto state = session_only_state();
  // Negative, fractional and quoted numbers are each refused while the arguments are read.
  for (const char* bad : {R"({"numPeaks": -1})", R"({"numPeaks": 1.5})", R"({"numPeaks": "3"})", R"({"startMs": "0"})"}) {
    SCOPED_TRACE(bad);
    const auto answer = call(state, "get_audio_waveform", bad);
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.text.starts_with("invalid args `")) << answer.text;
  }
  TempFolder dir;
  write_float_wav(dir.file("mic_track.wav"), std::vector<float>(480, 0.1f));
  // A page value must not size an allocation.
  const auto huge = call(state, "get_audio_waveform", nlohmann::json{{"dirPath", dir.path()}, {"numPeaks", UINT64_MAX}}.dump());
  // UINT64_MAX is answered with the cap's message rather than being used as a count.
  EXPECT_FALSE(huge.ok);
  EXPECT_EQ(huge.text, "numPeaks must be at most 4000000");
}

}  // namespace
}  // namespace tavlet::served_test
