// The recorder against a private PulseAudio daemon: a tone on the speakers'
// monitor (system audio) and a quieter tone on the microphone, with a pause.
#include "audio/audio_recorder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>
#include <tuple>

#include "audio/pulse_server.h"
#include "audio/wav_reader.h"
#include "audio/wav_writer.h"
#include "platform/clock.h"
#include "support/patience.h"

namespace tavlet::audio {
namespace {

using testing_support::kPatience;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint32_t kRate = 48'000;

void write_tone(const std::string& path, uint32_t channels, float amplitude, double seconds) {
  auto writer = WavWriter::create(path, channels, kRate);
  ASSERT_TRUE(writer) << writer.error();
  std::vector<float> samples;
  const auto frames = static_cast<size_t>(seconds * kRate);
  for (size_t i = 0; i < frames; ++i) {
    const float v = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / kRate));
    for (uint32_t c = 0; c < channels; ++c) samples.push_back(v);
  }
  ASSERT_TRUE(writer->append(samples));
  ASSERT_TRUE(writer->finalize());
}

// The tone's level: the RMS of 50 ms windows, taken at the 80th percentile so
// that a few windows of silence (the stream's start-up latency, a scheduler
// stall on a loaded machine) do not hide it.
double tone_rms(const WavData& wav) {
  const size_t window = wav.sample_rate_hz * wav.channels / 20;
  std::vector<double> levels;
  for (size_t at = 0; window > 0 && at + window <= wav.samples.size(); at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += double{wav.samples[i]} * wav.samples[i];
    levels.push_back(std::sqrt(sum / window));
  }
  if (levels.empty()) return 0;
  std::sort(levels.begin(), levels.end());
  return levels[levels.size() * 8 / 10];
}

class AudioRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavlet_audio_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    server_ = std::make_unique<testing_pulse::PulseServer>(std::vector<std::string>{
        "module-null-sink sink_name=speakers rate=48000 channels=2",
        "module-null-sink sink_name=mic_sink rate=48000 channels=1",
        "module-remap-source source_name=test_mic master=mic_sink.monitor channels=1",
    });
    if (!server_->problem().empty()) GTEST_SKIP() << server_->problem();
    ASSERT_TRUE(server_->pactl({"set-default-sink", "speakers"}));
    ASSERT_TRUE(server_->pactl({"set-default-source", "test_mic"}));
  }
  void TearDown() override {
    server_.reset();
    fs::remove_all(dir_);
  }

  // start → begin → `first` → pause `paused` → resume → `second` → stop; returns
  // the recorded (unpaused) nanoseconds.
  uint64_t record(AudioRecorder& recorder, std::optional<std::string> mic, bool system, std::chrono::milliseconds first,
                  std::chrono::milliseconds paused, std::chrono::milliseconds second) {
    EXPECT_TRUE(recorder.start(mic, system, dir_.string()));
    std::this_thread::sleep_for(400ms);  // standby: devices opened, streams warm
    const uint64_t start_ns = platform::qpc_now_ns();
    recorder.begin_recording(start_ns);
    std::this_thread::sleep_for(first);
    const uint64_t pause_ns = platform::qpc_now_ns();
    if (paused.count() > 0) {
      recorder.pause(pause_ns);
      std::this_thread::sleep_for(paused);
      recorder.resume(platform::qpc_now_ns());
    }
    const uint64_t resume_ns = platform::qpc_now_ns();
    std::this_thread::sleep_for(second);
    const uint64_t stop_ns = platform::qpc_now_ns();
    recorder.stop(stop_ns);
    EXPECT_TRUE(recorder.wait_until_done(kPatience));
    return (stop_ns - start_ns) - (paused.count() > 0 ? resume_ns - pause_ns : 0);
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::unique_ptr<testing_pulse::PulseServer> server_;
};

void expect_track(const std::string& path, uint32_t channels, uint64_t recorded_ns, double rms) {
  SCOPED_TRACE(path);
  auto wav = read_wav(path);
  ASSERT_TRUE(wav) << wav.error();
  EXPECT_EQ(wav->channels, channels);
  EXPECT_EQ(wav->sample_rate_hz, kRate);
  EXPECT_EQ(wav->bits_per_sample, 32);
  EXPECT_EQ(fs::file_size(path), 68 + wav->samples.size() * 4) << "68-byte header, sizes patched";
  const auto want_frames = static_cast<int64_t>(recorded_ns * kRate / 1'000'000'000);
  // Within one 10 ms fragment of the clock.
  EXPECT_NEAR(static_cast<int64_t>(wav->frame_count()), want_frames, kRate / 100);
  EXPECT_NEAR(tone_rms(*wav), rms, 0.02);
}

TEST_F(AudioRecorderTest, TracksFollowTheClockWithThePauseCutOut) {
  write_tone(path("speaker_tone.wav"), 2, 0.5f, 20);
  write_tone(path("mic_tone.wav"), 1, 0.25f, 20);
  server_->play(path("speaker_tone.wav"), "speakers");
  server_->play(path("mic_tone.wav"), "mic_sink");
  std::this_thread::sleep_for(1500ms);  // paplay takes a while to reach the sink
  AudioRecorder recorder(platform::make_audio_system(server_->address()));
  const uint64_t recorded_ns = record(recorder, "audio_in_0", true, 1000ms, 1000ms, 1000ms);
  expect_track(path("system_audio_track.wav"), 2, recorded_ns, 0.5 / std::numbers::sqrt2);
  expect_track(path("mic_track.wav"), 1, recorded_ns, 0.25 / std::numbers::sqrt2);
}

TEST_F(AudioRecorderTest, SilenceFillsATrackWhoseDeviceDeliversNothing) {
  // A suspended sink's monitor delivers no buffers at all.
  ASSERT_TRUE(server_->pactl({"suspend-sink", "speakers", "1"}));
  AudioRecorder recorder(platform::make_audio_system(server_->address()));
  const uint64_t recorded_ns = record(recorder, std::nullopt, true, 1200ms, 0ms, 0ms);
  expect_track(path("system_audio_track.wav"), 2, recorded_ns, 0.0);
  EXPECT_FALSE(fs::exists(path("mic_track.wav")));
}

TEST_F(AudioRecorderTest, TheChosenMicrophoneIsRecorded) {
  // Two microphones: the second one carries the tone.
  ASSERT_TRUE(server_->pactl({"load-module", "module-null-sink", "sink_name=mic2_sink", "rate=48000", "channels=1"}));
  ASSERT_TRUE(server_->pactl(
      {"load-module", "module-remap-source", "source_name=second_mic", "master=mic2_sink.monitor", "channels=1"}));
  write_tone(path("mic_tone.wav"), 1, 0.25f, 20);
  server_->play(path("mic_tone.wav"), "mic2_sink");
  std::this_thread::sleep_for(1500ms);  // paplay takes a while to reach the sink
  AudioRecorder recorder(platform::make_audio_system(server_->address()));
  const uint64_t recorded_ns = record(recorder, "audio_in_1", false, 800ms, 0ms, 0ms);
  expect_track(path("mic_track.wav"), 1, recorded_ns, 0.25 / std::numbers::sqrt2);
}

TEST_F(AudioRecorderTest, TheMicrophoneIsChosenByTheNameThePageShows) {
  // Two named microphones; the default one is silent, the other carries the tone.
  ASSERT_TRUE(server_->pactl({"load-module", "module-null-sink", "sink_name=desk_sink", "rate=48000", "channels=1"}));
  ASSERT_TRUE(server_->pactl({"load-module", "module-remap-source", "source_name=desk_mic", "master=desk_sink.monitor",
                              "channels=1", R"(source_properties="device.description='Desk Microphone'")"}));
  ASSERT_TRUE(server_->pactl({"load-module", "module-null-sink", "sink_name=headset_sink", "rate=48000", "channels=1"}));
  ASSERT_TRUE(server_->pactl({"load-module", "module-remap-source", "source_name=headset_mic",
                              "master=headset_sink.monitor", "channels=1",
                              R"(source_properties="device.description='Headset Microphone'")"}));
  ASSERT_TRUE(server_->pactl({"set-default-source", "desk_mic"}));
  write_tone(path("mic_tone.wav"), 1, 0.25f, 20);
  server_->play(path("mic_tone.wav"), "headset_sink");
  std::this_thread::sleep_for(1500ms);  // paplay takes a while to reach the sink
  AudioRecorder recorder(platform::make_audio_system(server_->address()));
  const uint64_t recorded_ns = record(recorder, "Headset Microphone", false, 800ms, 0ms, 0ms);
  expect_track(path("mic_track.wav"), 1, recorded_ns, 0.25 / std::numbers::sqrt2);
}

TEST_F(AudioRecorderTest, ANewStartEndsAStandbyThatNeverStarted) {
  AudioRecorder recorder(platform::make_audio_system(server_->address()));
  const fs::path first = dir_ / "first";
  ASSERT_TRUE(recorder.start("default_mic", true, first.string()));
  std::this_thread::sleep_for(400ms);
  const fs::path second = dir_ / "second";
  ASSERT_TRUE(recorder.start("default_mic", true, second.string()));
  std::this_thread::sleep_for(400ms);
  recorder.begin_recording(platform::qpc_now_ns());
  std::this_thread::sleep_for(500ms);
  recorder.stop(platform::qpc_now_ns());
  ASSERT_TRUE(recorder.wait_until_done(kPatience));
  // The old standby closed its files untouched; the new recording got the audio.
  for (const char* name : {"mic_track.wav", "system_audio_track.wav"}) {
    EXPECT_EQ(fs::file_size(first / name), 68u) << name;
    EXPECT_GT(fs::file_size(second / name), 68u + 4 * 48'000 / 4) << name;
  }
}

TEST_F(AudioRecorderTest, AStopWithoutAStartEndsTheStandby) {
  AudioRecorder recorder(platform::make_audio_system(server_->address()));
  ASSERT_TRUE(recorder.start("default_mic", false, dir_.string()));
  std::this_thread::sleep_for(300ms);
  recorder.stop(platform::qpc_now_ns());
  EXPECT_TRUE(recorder.wait_until_done(kPatience));
  EXPECT_EQ(fs::file_size(path("mic_track.wav")), 68u);
}

// The data chunk size a WAV header states (the 68-byte layout of the writer).
uint32_t header_data_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[68] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  return header[64] | header[65] << 8 | header[66] << 16 | static_cast<uint32_t>(header[67]) << 24;
}

// A recording process killed with SIGKILL: the headers were refreshed while it
// ran, so both tracks read back with their audio, short of at most about the
// last second.
TEST_F(AudioRecorderTest, AKilledRecordingLeavesReadableTracks) {
  write_tone(path("speaker_tone.wav"), 2, 0.5f, 20);
  write_tone(path("mic_tone.wav"), 1, 0.25f, 20);
  server_->play(path("speaker_tone.wav"), "speakers");
  server_->play(path("mic_tone.wav"), "mic_sink");
  std::this_thread::sleep_for(1500ms);  // paplay takes a while to reach the sink
  constexpr auto kRecorded = 3500ms;
  // A fresh process (this test program running only the recording below), so
  // no lock held by another thread of this one is inherited.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    ::setenv("TAVLET_RECORD_DIR", dir_.c_str(), 1);
    ::setenv("TAVLET_RECORD_SERVER", server_->address().c_str(), 1);
    ::execl("/proc/self/exe", "audio_tests", "--gtest_filter=RecordingProcess.DISABLED_RecordsUntilKilled",
            "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(400ms + kRecorded);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the recording process ended by itself: " << status;

  for (auto [name, channels, rms] : {std::tuple{"system_audio_track.wav", 2u, 0.5 / std::numbers::sqrt2},
                                     std::tuple{"mic_track.wav", 1u, 0.25 / std::numbers::sqrt2}}) {
    SCOPED_TRACE(name);
    const uint32_t stated = header_data_bytes(path(name));
    const uint64_t frame_bytes = 4 * channels;
    EXPECT_EQ(stated % frame_bytes, 0u);
    EXPECT_LE(68 + uint64_t{stated}, fs::file_size(path(name))) << "the header never claims bytes the file lacks";
    // Refreshed about once a second: at least the recording less two seconds
    // (one refresh interval plus slack for a loaded machine).
    const auto at_least_ms = std::chrono::duration_cast<std::chrono::milliseconds>(kRecorded - 2000ms).count();
    EXPECT_GE(stated / frame_bytes, kRate * static_cast<uint64_t>(at_least_ms) / 1000);
    auto wav = read_wav(path(name));
    ASSERT_TRUE(wav) << wav.error();
    EXPECT_EQ(wav->samples.size() * 4, stated);
    EXPECT_NEAR(tone_rms(*wav), rms, 0.02);
  }
}

// The recording process of the test above; does nothing on its own.
TEST(RecordingProcess, DISABLED_RecordsUntilKilled) {
  const char* dir = std::getenv("TAVLET_RECORD_DIR");
  const char* server = std::getenv("TAVLET_RECORD_SERVER");
  if (dir == nullptr || server == nullptr) GTEST_SKIP() << "run by AKilledRecordingLeavesReadableTracks";
  AudioRecorder recorder(platform::make_audio_system(server));
  ASSERT_TRUE(recorder.start("audio_in_0", true, dir));
  std::this_thread::sleep_for(400ms);
  recorder.begin_recording(platform::qpc_now_ns());
  for (;;) std::this_thread::sleep_for(1s);
}

TEST_F(AudioRecorderTest, NoDeviceMeansNoFile) {
  // A server without sinks or sources.
  testing_pulse::PulseServer empty({});
  ASSERT_TRUE(empty.problem().empty()) << empty.problem();
  AudioRecorder recorder(platform::make_audio_system(empty.address()));
  ASSERT_TRUE(recorder.start("audio_in_3", true, dir_.string()));
  EXPECT_TRUE(recorder.wait_until_done(kPatience));
  EXPECT_FALSE(fs::exists(path("mic_track.wav")));
  EXPECT_FALSE(fs::exists(path("system_audio_track.wav")));
}

}  // namespace
}  // namespace tavlet::audio
