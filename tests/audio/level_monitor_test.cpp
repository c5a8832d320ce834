// The toolbar's level meter against a private PulseAudio daemon: the chosen
// microphone's real level, nothing from the other one, the system audio's
// level, and no stream once nobody asks.
#include "audio/level_monitor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>

#include "audio/fake_audio_system.h"
#include "audio/pulse_server.h"
#include "audio/wav_writer.h"
#include "support/patience.h"

namespace tavlet::audio {
namespace {

using testing_support::kPatience;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writes 20 s of a 440 Hz mono sine at 48 kHz, which is 960,000 samples peaking at plus or minus
// amplitude. Its ASSERTs end only this helper, not the test that calls it.
void write_tone(const std::string& path, float amplitude) {
  constexpr uint32_t kRate = 48'000;
  auto writer = WavWriter::create(path, 1, kRate);
  ASSERT_TRUE(writer) << writer.error();
  std::vector<float> samples(kRate * 20);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / kRate));
  }
  ASSERT_TRUE(writer->append(samples));
  ASSERT_TRUE(writer->finalize());
}

// The highest level over `reads` requests 100 ms apart (the page's rhythm).
float highest(AudioLevelMonitor& monitor, const LevelSources& wanted, bool system, int reads = 15) {
  // Starts at -1, so a run in which no read carries a level returns less than any real reading.
  float high = -1;
  for (int i = 0; i < reads; ++i) {
    const AudioLevels levels = monitor.read(wanted);
    const auto& level = system ? levels.system : levels.mic;
    if (level) high = std::max(high, *level);
    std::this_thread::sleep_for(100ms);
  }
  return high;
}

class LevelMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavlet_levels_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Two mono sinks each feed a remapped source whose description, Desk_Mic or Headset_Mic, is
    // the name later passed as mic_device_id. The stereo speakers sink carries the system audio.
    server_ = std::make_unique<testing_pulse::PulseServer>(std::vector<std::string>{
        "module-null-sink sink_name=speakers rate=48000 channels=2",
        "module-null-sink sink_name=desk_sink rate=48000 channels=1",
        "module-remap-source source_name=desk_mic master=desk_sink.monitor channels=1 "
        "source_properties=device.description=Desk_Mic",
        "module-null-sink sink_name=headset_sink rate=48000 channels=1",
        "module-remap-source source_name=headset_mic master=headset_sink.monitor channels=1 "
        "source_properties=device.description=Headset_Mic",
    });
    // GTEST_SKIP in SetUp skips the test body too.
    if (!server_->problem().empty()) GTEST_SKIP() << server_->problem();
    ASSERT_TRUE(server_->pactl({"set-default-sink", "speakers"}));
    ASSERT_TRUE(server_->pactl({"set-default-source", "desk_mic"}));
  }
  void TearDown() override {
    // The daemon, and with it the paplay players, is ended before the folder holding the tone file
    // is removed.
    server_.reset();
    fs::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::unique_ptr<testing_pulse::PulseServer> server_;
};

TEST_F(LevelMonitorTest, MeasuresTheChosenMicrophoneAndTheSystemAudioAndClosesWhenNobodyAsks) {
  write_tone(path("tone.wav"), 0.5f);
  // The tone reaches only the headset sink and the speakers, so the desk sink stays silent.
  server_->play(path("tone.wav"), "headset_sink");
  server_->play(path("tone.wav"), "speakers");
  std::this_thread::sleep_for(1500ms);  // paplay takes a while to reach the sink
  // The last step of this test expects measuring() to turn false once reads stop, within
  // kPatience.
  AudioLevelMonitor monitor(platform::make_audio_system(server_->address()), 600ms);

  // The first answer asks for the streams: nothing is made up meanwhile.
  const AudioLevels first = monitor.read({.mic_device_id = "Headset_Mic", .system_audio = true});
  // The first read only asks for the streams, so neither level is set yet.
  EXPECT_FALSE(first.mic);
  EXPECT_FALSE(first.system);
  // 0.5 is the sine's peak. Its RMS, about 0.354, would fall outside the 0.1 tolerance, so this
  // expects a peak-like level.
  EXPECT_NEAR(highest(monitor, {.mic_device_id = "Headset_Mic", .system_audio = true}, false), 0.5, 0.1);
  EXPECT_NEAR(highest(monitor, {.mic_device_id = "Headset_Mic", .system_audio = true}, true), 0.5, 0.1);

  // The default microphone hears nothing: still at zero, and no system level unasked.
  const LevelSources desk{.mic_device_id = "Desk_Mic", .system_audio = false};
  // Switching to Desk_Mic must give a near-silent reading, not the headset's tone.
  EXPECT_LT(highest(monitor, desk, false), 0.01);
  EXPECT_FALSE(monitor.read(desk).system);
  // Reads have just been made, so the streams are still open.
  EXPECT_TRUE(monitor.measuring());

  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (monitor.measuring() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(monitor.measuring()) << "the streams close once nobody asks";
}

TEST(LevelMonitorWithoutDevices, AnswersNothingRatherThanAnInventedLevel) {
  auto system = std::make_shared<testing_audio::FakeAudioSystem>();
  // Stream opens fail in this fake, so no level can ever be measured.
  system->fail_stream = true;
  system->default_device = testing_audio::device("mic", "Mic");
  AudioLevelMonitor monitor(system, 1s);
  // Five reads 50 ms apart must each answer with no level at all, not zero.
  for (int i = 0; i < 5; ++i) {
    const AudioLevels levels = monitor.read({.mic_device_id = "Mic", .system_audio = true});
    EXPECT_FALSE(levels.mic);
    EXPECT_FALSE(levels.system);
    std::this_thread::sleep_for(50ms);
  }
  // With the stream opens failing, nothing is left measuring.
  EXPECT_FALSE(monitor.measuring());
}

}  // namespace
}  // namespace tavlet::audio
