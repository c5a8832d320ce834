// Where the recorder places sound in time: a hum with short beeps at irregular
// instants is played through a low-latency stream (pacat, 20 ms) into the
// private server's speakers while the system audio is recorded; each beep's
// onset in the track is compared with the instant it was played. Once with the
// sound starting after the start of the recording, once with it playing from
// before (the stream then has a backlog at the start). The offsets are
// printed so later changes can be compared; the bound is generous for a loaded
// machine, far below the backlog a start would otherwise carry.
//
// The recorder opens its stream when the recording is prepared, and the
// recording starts after the page's three-second countdown; the test keeps
// that order. It matters: PulseAudio hands a new monitor stream nothing of
// what its sink had already rendered, and a sink that nobody asked for a low
// latency renders up to two seconds ahead, so for up to two seconds after the
// stream opens no sound reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "audio/audio_recorder.h"
#include "audio/beep_stimulus.h"
#include "audio/pulse_server.h"
#include "audio/wav_reader.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "support/patience.h"

namespace tavlet::audio {
namespace {

using testing_support::kPatience;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_audio::BeepStimulus;
using testing_audio::kMs;
using testing_audio::onset_secs;

// Milliseconds, in 10 ms steps, of the first `secs` of the track in which the
// hum (or anything) is missing.
int silent_ms_at_start(const WavData& wav, double secs) {
  const size_t window = wav.sample_rate_hz / 100;
  const size_t frames = std::min<size_t>(wav.frame_count(), static_cast<size_t>(secs * wav.sample_rate_hz));
  int silent_ms = 0;
  for (size_t first = 0; first + window <= frames; first += window) {
    float peak = 0;
    for (size_t f = first; f < first + window; ++f) peak = std::max(peak, std::fabs(wav.samples[f * wav.channels]));
    if (peak < 0.01f) silent_ms += 10;
  }
  return silent_ms;
}

class CaptureTiming : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / fmt::format("tavlet_timing_{}_{}", ::getpid(), GetParam());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    server_ = std::make_unique<testing_pulse::PulseServer>(
        std::vector<std::string>{"module-null-sink sink_name=speakers rate=48000 channels=2"});
    if (!server_->problem().empty()) GTEST_SKIP() << server_->problem();
    ASSERT_TRUE(server_->pactl({"set-default-sink", "speakers"}));
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::unique_ptr<testing_pulse::PulseServer> server_;
};

TEST_P(CaptureTiming, BeepsLandWhereTheyWerePlayed) {
  const bool playing_before = GetParam();
  // A take is judged only when the stimulus played every beep: a machine too
  // busy for that gets another take, a few at most.
  constexpr int kTakes = 3;
  for (int take = 1; take <= kTakes; ++take) {
    const fs::path dir = dir_ / fmt::format("take{}", take);
    fs::create_directories(dir);
    // With sound before the start it plays from 0.5 s before the recorder opens
    // its stream, which is 3 s (the countdown) before the start. Beeps at
    // irregular instants after the start, and with sound before the start one
    // beep before it that must not appear.
    const uint64_t open_ns = platform::qpc_now_ns() + (playing_before ? 500 : 0) * kMs;
    const uint64_t start_ns = open_ns + 3000 * kMs;
    const std::vector<uint64_t> after_ms = {450, 1230, 1610, 2480, 2790};
    std::vector<uint64_t> beeps;
    if (playing_before) beeps.push_back(start_ns - 700 * kMs);
    for (uint64_t ms : after_ms) beeps.push_back(start_ns + ms * kMs);
    std::optional<BeepStimulus> stimulus;
    if (playing_before) stimulus.emplace(*server_, beeps);
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(open_ns)));
    AudioRecorder recorder(platform::make_audio_system(server_->address()));
    ASSERT_TRUE(recorder.start(std::nullopt, true, dir.string()));
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(start_ns)));
    recorder.begin_recording(start_ns);
    if (!playing_before) {
      std::this_thread::sleep_for(200ms);
      stimulus.emplace(*server_, beeps);
    }
    ASSERT_TRUE(stimulus->problem().empty()) << stimulus->problem();
    std::this_thread::sleep_for(3300ms);
    recorder.stop(platform::qpc_now_ns());
    ASSERT_TRUE(recorder.wait_until_done(kPatience));
    if (stimulus->skipped_a_beep()) {
      std::printf("[timing] take %d: the machine held the stimulus up past a beep\n", take);
      continue;
    }

    auto wav = read_wav((dir / "system_audio_track.wav").string());
    ASSERT_TRUE(wav) << wav.error();
    const std::vector<double> onsets = onset_secs(*wav);
    std::string figures;
    for (double onset : onsets) figures += fmt::format(" {:.3f}", onset);
    ASSERT_EQ(onsets.size(), after_ms.size()) << "every beep after the start, none from before it; onsets (s):" << figures;
    figures.clear();
    double worst_ms = 0;
    for (size_t i = 0; i < onsets.size(); ++i) {
      const double offset_ms = onsets[i] * 1000.0 - static_cast<double>(after_ms[i]);
      figures += fmt::format(" {:+.1f}", offset_ms);
      if (std::fabs(offset_ms) > std::fabs(worst_ms)) worst_ms = offset_ms;
    }
    std::printf("[timing] system audio, sound %s the start: beep offsets (ms, track - played):%s\n",
                playing_before ? "playing before" : "starting after", figures.c_str());
    // The stimulus itself lags by pacat's latency (about 20-40 ms).
    EXPECT_LT(std::fabs(worst_ms), 100.0) << figures;
    if (playing_before) {
      // The hum that played before the start is in the track from its first
      // moment. A lost backlog silences hundreds of milliseconds; on two busy
      // cores pacat itself can underrun for a few tens, which is not the recorder's.
      const int silent_ms = silent_ms_at_start(*wav, 0.5);
      std::printf("[timing] system audio, sound playing before the start: %d ms of the first 0.5 s silent\n", silent_ms);
      EXPECT_LE(silent_ms, 100);
    }
    return;
  }
  GTEST_SKIP() << "the machine held the stimulus up past a beep in every take";
}

INSTANTIATE_TEST_SUITE_P(Sound, CaptureTiming, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PlayingBeforeTheStart" : "StartingAfterTheStart"; });

}  // namespace
}  // namespace tavlet::audio
