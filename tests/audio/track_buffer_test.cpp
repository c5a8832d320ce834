// The data callback and the open/stream failures, without a sound server.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "audio/audio_recorder.h"
#include "audio/fake_audio_system.h"
#include "audio/track_thread.h"
#include "audio/wav_reader.h"
#include "support/patience.h"

namespace tavlet::audio {
namespace {

using testing_support::kPatience;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TrackBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (fs::temp_directory_path() / ("tavlet_track_" + std::to_string(::getpid()) + ".wav")).string();
    auto writer = WavWriter::create(path_, 2, 1'000);  // S = 2,000 samples per second
    ASSERT_TRUE(writer) << writer.error();
    track_.writer.emplace(std::move(*writer));
    track_.channels = 2;
    track_.samples_per_second = 2'000;
    track_.limits = fill_limits(TrackKind::Microphone, 2'000);  // gap cap 500
    cells_.start_time_ns = kStart;
  }
  void TearDown() override { fs::remove(path_); }

  std::vector<float> finish() {
    EXPECT_TRUE(track_.writer->finalize());
    track_.writer.reset();
    auto wav = read_wav(path_);
    EXPECT_TRUE(wav) << wav.error();
    return wav ? wav->samples : std::vector<float>{};
  }

  static constexpr uint64_t kStart = 1'000'000'000;
  static uint64_t at_ms(uint64_t ms) { return kStart + ms * 1'000'000; }

  std::string path_;
  RecordingCells cells_;
  TrackFile track_;
  const std::vector<float> buffer_ = std::vector<float>(20, 1.0f);  // 10 ms
};

TEST_F(TrackBufferTest, StandbyAndPauseDropBuffers) {
  on_track_buffer(cells_, track_, buffer_, at_ms(10));  // standby
  cells_.is_recording = true;
  pause_cells(cells_, at_ms(5));
  on_track_buffer(cells_, track_, buffer_, at_ms(20));
  EXPECT_EQ(track_.samples_written.load(), 0u);
  EXPECT_TRUE(finish().empty());
}

// Buffers are stamped with their capture instant, so one that arrives after the
// start may still hold audio from before it (a busy stream's backlog).
TEST_F(TrackBufferTest, AudioCapturedBeforeTheStartIsDropped) {
  cells_.is_recording = true;
  on_track_buffer(cells_, track_, buffer_, kStart - 300'000'000);  // ended 300 ms before the start
  on_track_buffer(cells_, track_, buffer_, kStart);                // ended exactly at the start
  EXPECT_EQ(track_.samples_written.load(), 0u);
  // The next buffer straddles the start: only its part after it is kept, at 0.
  on_track_buffer(cells_, track_, buffer_, at_ms(6));
  EXPECT_EQ(track_.samples_written.load(), 12u);
  EXPECT_EQ(finish().size(), 12u);
}

TEST_F(TrackBufferTest, GapsAreFilledSoEachBufferLandsAtItsInstant) {
  cells_.is_recording = true;
  on_track_buffer(cells_, track_, buffer_, at_ms(10));   // on time: 20 samples
  on_track_buffer(cells_, track_, buffer_, at_ms(531));  // 511 ms later: 1,022 samples of silence first
  EXPECT_EQ(track_.samples_written.load(), 1'062u);
  const auto samples = finish();
  ASSERT_EQ(samples.size(), 1'062u);
  EXPECT_EQ(samples[19], 1.0f);
  EXPECT_EQ(samples[20], 0.0f);
  EXPECT_EQ(samples[1'041], 0.0f);
  EXPECT_EQ(samples[1'042], 1.0f);
}

TEST_F(TrackBufferTest, LateAudioReplacesTheSilenceThatCoveredIt) {
  cells_.is_recording = true;
  track_.append_silence_locked(600);  // a pass covered 300 ms with silence (single thread: no lock needed)
  const std::vector<float> late(100, 0.5f);
  // 50 ms captured from 100 ms on arrive late: they go to 100 ms, not to the
  // end of the silence; what followed them is for later buffers to fill.
  on_track_buffer(cells_, track_, late, at_ms(150));
  EXPECT_EQ(track_.samples_written.load(), 300u);
  const auto samples = finish();
  ASSERT_EQ(samples.size(), 300u);
  EXPECT_EQ(samples[199], 0.0f);
  EXPECT_EQ(samples[200], 0.5f);
  EXPECT_EQ(samples.back(), 0.5f);
}

TEST_F(TrackBufferTest, AudioAheadOfTheClockIsDropped) {
  cells_.is_recording = true;
  // The first buffer reaches back before the start: its head is cut off.
  on_track_buffer(cells_, track_, buffer_, at_ms(4));  // only 8 samples are due
  EXPECT_EQ(track_.samples_written.load(), 8u);
  const auto samples = finish();
  EXPECT_EQ(samples.size(), 8u);
}

// A source that delivers in large blocks hands over audio captured before the
// stop after it: that audio is kept up to the stop (or the start of a pause the
// stop ended), the rest goes.
TEST_F(TrackBufferTest, AudioCapturedBeforeTheStopIsKeptWhenItArrivesAfter) {
  struct Case {
    const char* name;
    uint64_t pause_ms;  // 0: no pause at the stop
    uint64_t written;   // 100 samples of silence, then the kept part of the buffer
  };
  const Case cases[] = {{"stopped while recording", 0, 200}, {"stopped within a pause", 70, 140}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCells cells;
    cells.start_time_ns = kStart;
    TrackFile track;
    auto writer = WavWriter::create(path_, 2, 1'000);
    ASSERT_TRUE(writer) << writer.error();
    track.writer.emplace(std::move(*writer));
    track.channels = 2;
    track.samples_per_second = 2'000;
    begin_cells(cells, kStart);
    if (c.pause_ms != 0) pause_cells(cells, at_ms(c.pause_ms));
    stop_cells(cells, at_ms(100));
    // 100 ms captured from 50 ms on arrive after the stop.
    on_track_buffer(cells, track, std::vector<float>(200, 0.5f), at_ms(150));
    EXPECT_EQ(track.samples_written.load(), c.written);
    ASSERT_TRUE(track.writer->finalize());
    auto wav = read_wav(path_);
    ASSERT_TRUE(wav) << wav.error();
    ASSERT_EQ(wav->samples.size(), c.written);
    EXPECT_EQ(wav->samples[99], 0.0f) << "silence before the buffer's capture instant";
    EXPECT_EQ(wav->samples[100], 0.5f);
    EXPECT_EQ(wav->samples.back(), 0.5f);
  }
}

// Late audio around a pause (from 100 ms to 300 ms): what was captured before
// it goes on the time before it, what was captured within it goes, and what
// came after the resume follows it.
TEST_F(TrackBufferTest, LateAudioAroundAPauseGoesWhereItWasCaptured) {
  struct Case {
    const char* name;
    uint64_t resume_ms;  // 0: still paused when the buffer arrives
    uint64_t end_ms;     // capture instant after the buffer's last sample
    uint64_t written;    // 100 samples of silence, then the kept parts
  };
  const Case cases[] = {{"arriving within the pause", 0, 150, 200}, {"arriving after the resume", 300, 350, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCells cells;
    TrackFile track;
    auto writer = WavWriter::create(path_, 2, 1'000);
    ASSERT_TRUE(writer) << writer.error();
    track.writer.emplace(std::move(*writer));
    track.channels = 2;
    track.samples_per_second = 2'000;
    begin_cells(cells, kStart);
    pause_cells(cells, at_ms(100));
    if (c.resume_ms != 0) resume_cells(cells, at_ms(c.resume_ms));
    // 300 ms captured from 50 ms on (the second case), 100 ms from 50 ms on (the first).
    on_track_buffer(cells, track, std::vector<float>((c.end_ms - 50) * 2, 0.5f), at_ms(c.end_ms));
    EXPECT_EQ(track.samples_written.load(), c.written);
    ASSERT_TRUE(track.writer->finalize());
    auto wav = read_wav(path_);
    ASSERT_TRUE(wav) << wav.error();
    ASSERT_EQ(wav->samples.size(), c.written);
    EXPECT_EQ(wav->samples[99], 0.0f);
    EXPECT_EQ(wav->samples[100], 0.5f);
    EXPECT_EQ(wav->samples.back(), 0.5f);
  }
}

TEST(AudioRecorderFaults, AStreamThatCannotBeBuiltLeavesTheHeaderOnly) {
  const fs::path dir = fs::temp_directory_path() / ("tavlet_fault_" + std::to_string(::getpid()));
  auto system = std::make_shared<testing_audio::FakeAudioSystem>();
  system->default_device = testing_audio::device("mic", "Mic");
  system->loopback = testing_audio::device("spk.monitor", "Speakers", 8);
  system->fail_stream = true;
  AudioRecorder recorder(system);
  ASSERT_TRUE(recorder.start("default_mic", true, dir.string()));
  ASSERT_TRUE(recorder.wait_until_done(kPatience));
  EXPECT_EQ(fs::file_size(dir / "mic_track.wav"), 68u);
  EXPECT_EQ(fs::file_size(dir / "system_audio_track.wav"), 68u);
  auto wav = read_wav((dir / "system_audio_track.wav").string());
  ASSERT_TRUE(wav) << wav.error();
  EXPECT_EQ(wav->channels, 2u) << "surround loopback is recorded as stereo";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tavlet::audio
