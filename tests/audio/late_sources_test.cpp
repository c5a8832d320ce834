// Sources that deliver late, stall or vanish, on a private PulseAudio daemon:
// every sample a source delivers reaches its track at its own time, time in
// which nothing was captured becomes silence of that length, and the track
// lasts as long as the recording.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "audio/audio_recorder.h"
#include "audio/beep_stimulus.h"
#include "audio/fill_math.h"
#include "audio/pulse_server.h"
#include "audio/wav_reader.h"
#include "platform/clock.h"
#include "support/patience.h"

namespace tavlet::audio {
namespace {

using testing_support::kPatience;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_audio::kMs;

// One frame at 30 fps: how far sound may stray from the picture.
constexpr double kFrameMs = 1000.0 / 30;

// RMS of the first channel over [first, first + count) frames.
double level(const WavData& wav, size_t first, size_t count) {
  double sum = 0;
  for (size_t f = first; f < first + count; ++f) sum += double{wav.samples[f * wav.channels]} * wav.samples[f * wav.channels];
  return count == 0 ? 0 : std::sqrt(sum / count);
}

// Share of the 100 ms windows within [from_secs, to_secs) that hold sound.
double coverage(const WavData& wav, double from_secs, double to_secs) {
  const size_t window = wav.sample_rate_hz / 10;
  const auto end = std::min<size_t>(wav.frame_count(), static_cast<size_t>(to_secs * wav.sample_rate_hz));
  size_t windows = 0;
  size_t sounding = 0;
  for (auto first = static_cast<size_t>(from_secs * wav.sample_rate_hz); first + window <= end; first += window) {
    ++windows;
    if (level(wav, first, window) > 0.005) ++sounding;
  }
  return windows == 0 ? 0 : static_cast<double>(sounding) / windows;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double length_secs(const WavData& wav) { return static_cast<double>(wav.frame_count()) / wav.sample_rate_hz; }

class LateSources : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / fmt::format("tavlet_late_{}", ::getpid());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

// PulseAudio's sine source hands over two seconds at a time, as Bluetooth
// headsets and busy USB devices deliver large blocks.
TEST_F(LateSources, EverySampleOfALargeBlockSourceReachesTheTrack) {
  testing_pulse::PulseServer server({"module-sine-source source_name=tv_sine frequency=440 rate=48000"});
  if (!server.problem().empty()) GTEST_SKIP() << server.problem();

  AudioRecorder recorder(platform::make_audio_system(server.address()));
  ASSERT_TRUE(recorder.start("default_mic", false, dir_.string()));
  std::this_thread::sleep_for(1s);
  const uint64_t start_ns = platform::qpc_now_ns();
  recorder.begin_recording(start_ns);
  std::this_thread::sleep_for(12s);
  const uint64_t stop_ns = platform::qpc_now_ns();
  recorder.stop(stop_ns);
  ASSERT_TRUE(recorder.wait_until_done(kPatience));

  auto wav = read_wav((dir_ / "mic_track.wav").string());
  ASSERT_TRUE(wav) << wav.error();
  const double share = coverage(*wav, 0.5, length_secs(*wav));
  const double recorded_secs = static_cast<double>(stop_ns - start_ns) / 1e9;
  std::printf("[late] large blocks: tone in %.1f %% of the 100 ms windows; track %.3f s for %.3f s recorded\n",
              share * 100, length_secs(*wav), recorded_secs);
  EXPECT_GE(share, 0.95);
  EXPECT_NEAR(length_secs(*wav), recorded_secs, 0.1);
}

// The same source with a pause in the take: the audio it still held when the
// pause began is kept, the pause is cut out.
TEST_F(LateSources, ALargeBlockSourceLosesNothingAroundAPause) {
  testing_pulse::PulseServer server({"module-sine-source source_name=tv_sine frequency=440 rate=48000"});
  if (!server.problem().empty()) GTEST_SKIP() << server.problem();

  AudioRecorder recorder(platform::make_audio_system(server.address()));
  ASSERT_TRUE(recorder.start("default_mic", false, dir_.string()));
  std::this_thread::sleep_for(1s);
  const uint64_t start_ns = platform::qpc_now_ns();
  recorder.begin_recording(start_ns);
  std::this_thread::sleep_for(3s);
  const uint64_t pause_ns = platform::qpc_now_ns();
  recorder.pause(pause_ns);
  std::this_thread::sleep_for(2500ms);
  const uint64_t resume_ns = platform::qpc_now_ns();
  recorder.resume(resume_ns);
  std::this_thread::sleep_for(3s);
  const uint64_t stop_ns = platform::qpc_now_ns();
  recorder.stop(stop_ns);
  ASSERT_TRUE(recorder.wait_until_done(kPatience));

  auto wav = read_wav((dir_ / "mic_track.wav").string());
  ASSERT_TRUE(wav) << wav.error();
  const double share = coverage(*wav, 0.5, length_secs(*wav));
  const double recorded_secs = static_cast<double>(stop_ns - start_ns - (resume_ns - pause_ns)) / 1e9;
  std::printf("[late] large blocks with a pause: tone in %.1f %% of the 100 ms windows; track %.3f s for %.3f s\n",
              share * 100, length_secs(*wav), recorded_secs);
  EXPECT_GE(share, 0.95);
  EXPECT_NEAR(length_secs(*wav), recorded_secs, 0.1);
}

// The whole server stops for two seconds in the middle of a take (a device or
// server that stalls). Beeps are played on the shared clock before and after;
// those after must sit as far from their instants as those before.
class StalledSource : public LateSources, public ::testing::WithParamInterface<TrackKind> {};

TEST_P(StalledSource, AStallBecomesSilenceAndTheSoundAfterStaysInStep) {
  const bool mic = GetParam() == TrackKind::Microphone;
  // The microphone is a source of its own fed from a second sink, so a
  // stimulus reaches it as it reaches a real one.
  testing_pulse::PulseServer server({"module-null-sink sink_name=speakers rate=48000 channels=2",
                                     "module-null-sink sink_name=room rate=48000 channels=2",
                                     "module-remap-source master=room.monitor source_name=desk_mic"});
  if (!server.problem().empty()) GTEST_SKIP() << server.problem();
  ASSERT_TRUE(server.pactl({"set-default-sink", "speakers"}));
  ASSERT_TRUE(server.pactl({"set-default-source", "desk_mic"}));

  const uint64_t open_ns = platform::qpc_now_ns();
  const uint64_t start_ns = open_ns + 3000 * kMs;
  const std::vector<uint64_t> beeps_ms = {600, 1400, 4700, 5450, 6200};
  constexpr size_t kBeforeStall = 2;
  constexpr uint64_t kStallMs = 2000;
  constexpr uint64_t kStallAtMs = 2000;
  std::vector<uint64_t> beeps;
  for (uint64_t ms : beeps_ms) beeps.push_back(start_ns + ms * kMs);
  testing_audio::BeepStimulus stimulus(server, beeps, mic ? "room" : "speakers");
  ASSERT_TRUE(stimulus.problem().empty()) << stimulus.problem();

  AudioRecorder recorder(platform::make_audio_system(server.address()));
  ASSERT_TRUE(recorder.start(mic ? std::optional<std::string>("default_mic") : std::nullopt, !mic, dir_.string()));
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(start_ns)));
  recorder.begin_recording(start_ns);
  std::this_thread::sleep_until(
      std::chrono::steady_clock::time_point(std::chrono::nanoseconds(start_ns + kStallAtMs * kMs)));
  server.stall(std::chrono::milliseconds(kStallMs));
  const uint64_t stop_ns = start_ns + 7000 * kMs;
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(stop_ns)));
  recorder.stop(stop_ns);
  ASSERT_TRUE(recorder.wait_until_done(kPatience));

  auto wav = read_wav((dir_ / (mic ? "mic_track.wav" : "system_audio_track.wav")).string());
  ASSERT_TRUE(wav) << wav.error();
  const std::vector<double> onsets = testing_audio::onset_secs(*wav);
  std::string figures;
  for (double onset : onsets) figures += fmt::format(" {:.3f}", onset);
  ASSERT_EQ(onsets.size(), beeps_ms.size())
      << "onsets (s):" << figures << (stimulus.skipped_a_beep() ? " (the machine held the stimulus up past a beep)" : "");
  std::vector<double> offsets_ms;
  figures.clear();
  for (size_t i = 0; i < onsets.size(); ++i) {
    offsets_ms.push_back(onsets[i] * 1000.0 - static_cast<double>(beeps_ms[i]));
    figures += fmt::format(" {:+.1f}", offsets_ms.back());
  }
  const double silent_share = 1.0 - coverage(*wav, (kStallAtMs + 250) / 1000.0, (kStallAtMs + kStallMs - 250) / 1000.0);
  std::printf("[late] %s, 2 s stall: beep offsets (ms, track - played):%s; %.0f %% of the stall silent; track %.3f s\n",
              mic ? "microphone" : "system audio", figures.c_str(), silent_share * 100, length_secs(*wav));
  for (double offset : offsets_ms) EXPECT_LT(std::fabs(offset), 100.0) << figures;
  // Medians: a single beep also carries the stimulus' own jitter on a busy machine.
  const double before = median({offsets_ms.begin(), offsets_ms.begin() + kBeforeStall});
  const double after = median({offsets_ms.begin() + kBeforeStall, offsets_ms.end()});
  EXPECT_NEAR(after, before, kFrameMs) << "in step after the stall:" << figures;
  // A sink catching up after the stall renders the little its player sent
  // meanwhile at the times it catches up: a window or two may hold some hum.
  EXPECT_GE(silent_share, 0.8) << "the stall is silence of its own length";
  EXPECT_NEAR(length_secs(*wav), 7.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Track, StalledSource, ::testing::Values(TrackKind::Microphone, TrackKind::SystemAudio),
                         [](const auto& info) {
                           return info.param == TrackKind::Microphone ? "Microphone" : "SystemAudio";
                         });

// The microphone goes away in the middle of a take: a clear line says so,
// what was recorded stays, and the track still lasts to the stop.
TEST_F(LateSources, ASourceThatGoesAwayKeepsWhatWasRecorded) {
  testing_pulse::PulseServer server({"module-sine-source source_name=tv_sine frequency=440 rate=48000"});
  if (!server.problem().empty()) GTEST_SKIP() << server.problem();

  ::testing::internal::CaptureStderr();
  AudioRecorder recorder(platform::make_audio_system(server.address()));
  ASSERT_TRUE(recorder.start("default_mic", false, dir_.string()));
  std::this_thread::sleep_for(1s);
  const uint64_t start_ns = platform::qpc_now_ns();
  recorder.begin_recording(start_ns);
  std::this_thread::sleep_for(3500ms);
  ASSERT_TRUE(server.pactl({"unload-module", "module-sine-source"}));
  std::this_thread::sleep_for(1500ms);
  const uint64_t stop_ns = platform::qpc_now_ns();
  recorder.stop(stop_ns);
  ASSERT_TRUE(recorder.wait_until_done(kPatience));
  const uint64_t done_ns = platform::qpc_now_ns();
  const std::string log = ::testing::internal::GetCapturedStderr();

  EXPECT_NE(log.find("Mic stream error: 'tv_sine' stopped delivering sound"), std::string::npos) << log;
  // The user is told too, once, in words (the stop's notice shows it).
  const std::vector<std::string> notices = recorder.lost_source_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].starts_with("The microphone stopped delivering sound during the recording")) << notices[0];
  EXPECT_LT(done_ns - stop_ns, 1'000'000'000u) << "the stop does not wait for a source that is gone";
  auto wav = read_wav((dir_ / "mic_track.wav").string());
  ASSERT_TRUE(wav) << wav.error();
  // The sine source delivers two seconds late: at least 1.5 s were in by the time it went.
  EXPECT_GE(coverage(*wav, 0.0, 1.4), 0.95);
  EXPECT_NEAR(length_secs(*wav), static_cast<double>(stop_ns - start_ns) / 1e9, 0.1);
}

}  // namespace
}  // namespace tavlet::audio
