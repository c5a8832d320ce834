// get_audio_waveform on generated WAV files: run sizes, clamping, the two
// candidate tracks, the folder fallbacks and the numPeaks argument.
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

void write_float_wav(const std::string& path, const std::vector<float>& samples, uint32_t channels = 1) {
  auto writer = audio::WavWriter::create(path, channels, 48000);
  ASSERT_TRUE(writer.has_value()) << writer.error();
  ASSERT_TRUE(writer->append(samples).has_value());
  ASSERT_TRUE(writer->finalize().has_value());
}

// A plain 16-bit PCM file, as another program would write it.
void write_pcm16_wav(const std::string& path, const std::vector<int16_t>& samples) {
  auto u32 = [](std::string& out, uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i)); };
  auto u16 = [](std::string& out, uint16_t v) { out += static_cast<char>(v); out += static_cast<char>(v >> 8); };
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::string bytes = "RIFF";
  u32(bytes, 36 + data_bytes);
  bytes += "WAVEfmt ";
  u32(bytes, 16);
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

std::vector<float> waveform_of(app::AppState& state, const nlohmann::json& args) {
  const auto answer = call(state, "get_audio_waveform", args.dump());
  EXPECT_TRUE(answer.ok) << answer.text;
  return nlohmann::json::parse(answer.ok ? answer.text : "[]").get<std::vector<float>>();
}

TEST(AudioWaveform, RunsAndClampsOfTheMicTrack) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::optional<int> num_peaks;  // nullopt: key absent
    size_t expected_count;
    std::optional<float> every_value;
  };
  const std::vector<Case> cases = {
      {"1000 samples, 120 peaks: runs of 8", std::vector<float>(1000, 0.1f), 120, 125, std::nullopt},
      {"100 samples, 120 peaks: runs of 1", std::vector<float>(100, 0.1f), 120, 100, std::nullopt},
      {"240 samples, 120 peaks", std::vector<float>(240, 0.1f), 120, 120, std::nullopt},
      {"silence is the floor, never 0", std::vector<float>(480, 0.0f), 120, 120, 0.05f},
      {"loud is clamped to 1", std::vector<float>(480, 0.5f), 120, 120, 1.0f},
      {"no numPeaks means 120", std::vector<float>(1000, 0.0f), std::nullopt, 125, 0.05f},
      {"numPeaks 0 gives nothing", std::vector<float>(1000, 0.5f), 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    write_float_wav(dir.file("mic_track.wav"), c.samples);
    auto state = session_only_state();
    nlohmann::json args = {{"dirPath", dir.path()}};
    if (c.num_peaks) args["numPeaks"] = *c.num_peaks;
    const auto values = waveform_of(state, args);
    EXPECT_EQ(values.size(), c.expected_count);
    for (float v : values) {
      if (c.every_value) EXPECT_FLOAT_EQ(v, *c.every_value);
      EXPECT_GE(v, 0.05f);
      EXPECT_LE(v, 1.0f);
    }
  }
}

TEST(AudioWaveform, NullNumPeaksMeans120AndHugeValuesReserveNothing) {
  TempFolder dir;
  write_float_wav(dir.file("mic_track.wav"), std::vector<float>(240, 0.01f));
  auto state = session_only_state();
  EXPECT_EQ(waveform_of(state, {{"dirPath", dir.path()}, {"numPeaks", nullptr}}).size(), 120u);
  // A page value must not size an allocation: one value per sample here.
  EXPECT_EQ(waveform_of(state, {{"dirPath", dir.path()}, {"numPeaks", UINT64_MAX}}).size(), 240u);
}

TEST(AudioWaveform, RootMeanSquareTimesThreeOfEachRun) {
  // Runs of 2 samples: rms(0.1, 0.1) x 3 = 0.3; rms(0.0, 0.2) x 3 = 0.42426.
  const auto peaks = app::waveform_peaks(std::vector<float>{0.1f, -0.1f, 0.0f, 0.2f, 0.3f}, 2);
  ASSERT_EQ(peaks.size(), 3u);  // the last run holds the one sample left
  EXPECT_NEAR(peaks[0], 0.3f, 1e-6);
  EXPECT_NEAR(peaks[1], 0.424264f, 1e-5);
  EXPECT_NEAR(peaks[2], 0.9f, 1e-6);
}

TEST(AudioWaveform, CandidateTracks) {
  auto state = session_only_state();
  {
    SCOPED_TRACE("16-bit mic track is skipped for the float system track");
    TempFolder dir;
    write_pcm16_wav(dir.file("mic_track.wav"), std::vector<int16_t>(240, 16000));
    write_float_wav(dir.file("system_audio_track.wav"), std::vector<float>(240, 0.0f));
    const auto values = waveform_of(state, {{"dirPath", dir.path()}});
    ASSERT_EQ(values.size(), 120u);
    EXPECT_FLOAT_EQ(values.front(), 0.05f);  // the silent system track, not the loud mic
  }
  {
    SCOPED_TRACE("an empty mic track and no system track");
    TempFolder dir;
    write_float_wav(dir.file("mic_track.wav"), {});
    EXPECT_TRUE(waveform_of(state, {{"dirPath", dir.path()}}).empty());
  }
  {
    SCOPED_TRACE("no files");
    TempFolder dir;
    EXPECT_TRUE(waveform_of(state, {{"dirPath", dir.path()}}).empty());
  }
  {
    SCOPED_TRACE("stereo samples count one by one, backslashes are separators");
    TempFolder dir;
    write_float_wav(dir.file("mic_track.wav"), std::vector<float>(100, 0.0f), 2);
    std::string with_backslashes = dir.path();
    for (auto& c : with_backslashes) if (c == '/') c = '\\';
    EXPECT_EQ(waveform_of(state, {{"dirPath", with_backslashes}}).size(), 100u);
  }
}

TEST(AudioWaveform, CurrentSessionWhenNoFolderIsGiven) {
  TempFolder dir;
  write_float_wav(dir.file("mic_track.wav"), std::vector<float>(60, 0.5f));
  auto state = session_only_state();
  state.current_session_dir->set(dir.path());
  const auto values = waveform_of(state, nlohmann::json::object());
  EXPECT_EQ(values, std::vector<float>(60, 1.0f));
}

TEST(AudioWaveform, BadNumPeaksIsAnArgumentError) {
  auto state = session_only_state();
  for (const char* bad : {R"({"numPeaks": -1})", R"({"numPeaks": 1.5})", R"({"numPeaks": "3"})"}) {
    SCOPED_TRACE(bad);
    const auto answer = call(state, "get_audio_waveform", bad);
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.text.starts_with("invalid args `numPeaks` for command `get_audio_waveform`")) << answer.text;
  }
}

}  // namespace
}  // namespace tavlet::served_test
