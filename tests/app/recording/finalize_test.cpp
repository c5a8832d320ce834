// The finalisation's parts: the webcam delay, the audio graphs and the mux,
// the last against real FFmpeg on media made here.
#include "app/recording/finalize.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/child_process.h"
#include "app/recording/media_checks.h"
#include "app/recording/recording_fakes.h"

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;
using testing::CallLog;
using testing::FakeRecorders;

// The delay is first_frame_ns - start_ns in whole milliseconds, truncated: 250,999,999 ns gives
// 250. It is capped at 2500, so a 3 s gap gives 2500. It is 0 when either clock is 0 or the frame
// is not later than the start.
TEST(WebcamDelay, FromTheClocks) {
  struct Case {
    uint64_t start_ns;
    uint64_t first_frame_ns;
    uint64_t delay_ms;
  };
  const Case cases[] = {
      {1'000'000'000, 1'250'999'999, 250},  // remainder dropped
      {1'000'000'000, 4'000'000'000, 2500},  // capped
      {1'000'000'000, 1'000'000'000, 0},     // not later
      {1'000'000'000, 999'000'000, 0},
      {1'000'000'000, 0, 0},                 // no frame seen
      {0, 5'000'000, 0},                     // no webcam started
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.start_ns, c.first_frame_ns));
    EXPECT_EQ(webcam_clock_delay_ms({c.start_ns, c.first_frame_ns}), c.delay_ms);
  }
}

// The delay is screen minus webcam duration, rounded to the millisecond: 12.3456 - 12.0 = 0.3456 s
// gives 346. There is none when the gap is zero or negative. A 6 s gap also gives none, while a 5
// s gap gives 5000.
TEST(WebcamDelay, FromTheFileDurations) {
  struct Case {
    double screen_s;
    double webcam_s;
    std::optional<uint64_t> delay_ms;
  };
  const Case cases[] = {
      {12.3456, 12.0, 346}, {12.0, 12.0, std::nullopt}, {20.0, 14.0, std::nullopt},
      {10.0, 5.0, 5000},    {10.0, 10.5, std::nullopt}, {1.0625, 1.0, 63},  // a half rounds away from zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.screen_s, c.webcam_s));
    EXPECT_EQ(webcam_file_delay_ms(c.screen_s, c.webcam_s), c.delay_ms);
  }
}

// The mic gets the shared head plus the full cleanup chain, and system audio gets only the head.
// With both, they are mixed at weights 1.0 and 0.8 and re-formatted to stereo 48 kHz. A single
// track is always input 1. The sizes 404 and 130 pin the exact strings, so any edit to a filter
// shows up.
TEST(AudioGraph, TheThreeGraphsAndTheirArguments) {
  const std::string head = "aformat=channel_layouts=stereo:sample_rates=48000,afade=t=in:ss=0:d=0.04";
  const std::string chain =
      "highpass=f=80,afftdn=nr=20:nf=-38:tn=1,agate=threshold=0.032:ratio=6.0:range=0.005:attack=10:release=180:"
      "detection=rms,equalizer=f=130:width_type=o:width=1.2:g=3.2,equalizer=f=400:width_type=o:width=1.0:g=-2.5,"
      "equalizer=f=3600:width_type=o:width=1.3:g=3.0,equalizer=f=9000:width_type=h:width=2500:g=1.5,"
      "acompressor=threshold=-18dB:ratio=2.8:attack=15:release=120:makeup=1.5dB,loudnorm=I=-16:TP=-1.5:LRA=9";
  ASSERT_EQ(chain.size(), 404u);
  struct Case {
    bool mic;
    bool sys;
    std::string graph;
    std::vector<std::string> inputs;
  };
  const Case cases[] = {
      {true, true,
       "[1:a]" + head + "," + chain + "[mic];[2:a]" + head +
           "[sys];[mic][sys]amix=inputs=2:duration=longest:weights=1.0 0.8,"
           "aformat=channel_layouts=stereo:sample_rates=48000[a]",
       {"/s/raw_screen.mp4", "/s/mic_track.wav", "/s/system_audio_track.wav"}},
      {true, false, "[1:a]" + head + "," + chain + ",aformat=channel_layouts=stereo:sample_rates=48000[a]",
       {"/s/raw_screen.mp4", "/s/mic_track.wav"}},
      {false, true, "[1:a]" + head + ",aformat=channel_layouts=stereo:sample_rates=48000[a]",
       {"/s/raw_screen.mp4", "/s/system_audio_track.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graph);
    EXPECT_EQ(mux_filter_graph(c.mic, c.sys), c.graph);
    // Expected arguments: -y, then each input after -i, the video stream copied, AAC at 192k, the
    // graph, video mapped from input 0 and audio from [a]. The format is forced to mp4 because
    // FFmpeg cannot infer it from a ".part" name.
    std::vector<std::string> expected = {"-y"};
    for (const auto& input : c.inputs) {
      expected.push_back("-i");
      expected.push_back(input);
    }
    for (const char* a : {"-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-filter_complex"}) expected.push_back(a);
    expected.push_back(c.graph);
    for (const char* a : {"-map", "0:v", "-map", "[a]", "-f", "mp4", "/s/muxed_screen.mp4.part"}) expected.push_back(a);
    EXPECT_EQ(mux_arguments("/s", c.mic, c.sys, 0.0), expected);
    // Bounded by the screen video when its length is known.
    expected.insert(expected.end() - 3, {"-t", "6.033333"});
    EXPECT_EQ(mux_arguments("/s", c.mic, c.sys, 6.0 + 1.0 / 30), expected);
  }
  EXPECT_EQ(mux_filter_graph(false, true).size(), 130u);
  // A relative folder that looks like an option stays a file for FFmpeg.
  EXPECT_EQ(mux_arguments("-rec", false, true, 1.0)[2], "file:-rec/raw_screen.mp4");
}

// Each test starts from an emptied per-process folder and fresh default tools. log_ is declared
// before recorders_ because members are built in declaration order, and the fake recorders write
// into the log.
class FinalizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / fmt::format("tavlet_rec_final_{}", ::getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    session_ = dir_.string();
    tools_ = default_finalize_tools();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(std::string_view name) const { return finalize_file(session_, name); }
  void write_bytes(std::string_view name, size_t count) {
    std::ofstream(file(name), std::ios::binary) << std::string(count, 'x');
  }

  fs::path dir_;
  std::string session_;
  FinalizeTools tools_;
  CallLog log_;
  FakeRecorders recorders_{log_};
};

TEST_F(FinalizeTest, AnnouncesTheRawVideoAtOnceThenMixesBothTracksBesideIt) {
  ASSERT_TRUE(make_test_video(file("raw_screen.mp4"), 2.0));
  ASSERT_TRUE(make_test_tone(file("mic_track.wav"), 2.0, 1));
  ASSERT_TRUE(make_test_tone(file("system_audio_track.wav"), 2.0, 2));
  std::ofstream(file("capture_manifest.json")) << R"({"fps":20})";

  // finalize_session returns the raw video straight away and leaves mixing to finish_mixed_video.
  // The manifest keeps its keys and gains webcam_delay_ms, which is 0 here because no webcam clock
  // ran.
  const FinalizeOutcome outcome = finalize_session(session_, recorders_, tools_);
  EXPECT_EQ(outcome.video_path, file("raw_screen.mp4"));
  EXPECT_TRUE(outcome.has_mic && outcome.has_system);
  EXPECT_FALSE(fs::exists(file("muxed_screen.mp4"))) << "nothing is mixed before the session is announced";
  EXPECT_EQ(read_text(file("capture_manifest.json")), R"({"fps":20,"webcam_delay_ms":0})");
  // The audio files were waited for before they were looked at.
  EXPECT_THAT(log_.entries(), ::testing::ElementsAre("webcam.wait", "audio.wait"));

  // The mix says how far it is, from 0 to the whole video.
  std::vector<double> progress;
  // Only "mix" steps are collected, so progress reports from other steps do not disturb the
  // ordering checks.
  tools_.report = [&](std::string_view step, double value) {
    if (step == "mix") progress.push_back(value);
  };
  EXPECT_EQ(finish_mixed_video(session_, outcome, tools_).path, file("muxed_screen.mp4"));
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), 0.0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GT(progress.back(), 0.9);
  EXPECT_LE(progress.back(), 1.0);
  EXPECT_FALSE(fs::exists(file("muxed_screen.mp4.part")));
  // Equal packet hashes show the video stream was copied into the muxed file, not re-encoded.
  EXPECT_EQ(video_stream_md5(file("muxed_screen.mp4")), video_stream_md5(file("raw_screen.mp4")));
  const auto audio = probe_audio(file("muxed_screen.mp4"));
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->codec, "aac");
  EXPECT_EQ(audio->channels, 2);
  EXPECT_EQ(audio->sample_rate, 48000);
}

TEST_F(FinalizeTest, TrackPresenceAndCopies) {
  ASSERT_TRUE(make_test_video(file("raw_screen.mp4"), 1.0));
  // Worked threshold: at 100 bytes the mic track counts as absent, so has_mic is false and the
  // muxed file is a plain copy of the raw video. FFmpeg is pointed at a path that does not exist,
  // so this also shows no FFmpeg run is needed.
  write_bytes("mic_track.wav", 100);  // exactly 100 bytes: absent, so no FFmpeg run
  tools_.find_ffmpeg = [] { return std::string("/nonexistent/ffmpeg"); };
  auto outcome = finalize_session(session_, recorders_, tools_);
  EXPECT_FALSE(outcome.has_mic);
  EXPECT_EQ(finish_mixed_video(session_, outcome, tools_).path, file("muxed_screen.mp4"));
  EXPECT_EQ(read_text(file("muxed_screen.mp4")), read_text(file("raw_screen.mp4")));

  // 101 bytes: present; FFmpeg fails on it, and the copy replaces what it wrote.
  write_bytes("mic_track.wav", 101);
  // This stale 10-byte muxed file must be replaced entirely by the fallback copy, not appended to
  // or left in place.
  write_bytes("muxed_screen.mp4", 10);
  tools_ = default_finalize_tools();
  outcome = finalize_session(session_, recorders_, tools_);
  EXPECT_TRUE(outcome.has_mic);
  EXPECT_EQ(finish_mixed_video(session_, outcome, tools_).path, file("muxed_screen.mp4"));
  EXPECT_EQ(read_text(file("muxed_screen.mp4")), read_text(file("raw_screen.mp4")));
  EXPECT_FALSE(fs::exists(file("muxed_screen.mp4.part")));
}

TEST_F(FinalizeTest, WithoutMuxOrCopyTheRawOrNoVideoIsAnnounced) {
  // No screen video at all: no video to announce, none to make.
  auto outcome = finalize_session(session_, recorders_, tools_);
  // An empty path is the signal for "no video", both from finalize_session and from
  // finish_mixed_video.
  EXPECT_EQ(outcome.video_path, "");
  EXPECT_EQ(finish_mixed_video(session_, outcome, tools_).path, "");
  // A muxed file that cannot be written (a folder stands in its place): the
  // raw video stays the session's video, and no half file is left.
  ASSERT_TRUE(make_test_video(file("raw_screen.mp4"), 1.0));
  // A folder at the muxed path makes both the mux and the fallback copy fail. Afterwards the
  // result path is empty and the .part file has been removed.
  fs::create_directories(file("muxed_screen.mp4"));
  outcome = finalize_session(session_, recorders_, tools_);
  EXPECT_EQ(outcome.video_path, file("raw_screen.mp4"));
  EXPECT_EQ(finish_mixed_video(session_, outcome, tools_).path, "");
  EXPECT_FALSE(fs::exists(file("muxed_screen.mp4.part")));
}

TEST_F(FinalizeTest, SourcesThatWentAwayAreToldBesideTheScreenNotice) {
  ASSERT_TRUE(make_test_video(file("raw_screen.mp4"), 1.0));
  EXPECT_EQ(finalize_session(session_, recorders_, tools_).notice, "");
  // The lost-source messages are joined with a single space into the notice.
  recorders_.lost_audio = {"The microphone stopped.", "The system audio stopped."};
  EXPECT_EQ(finalize_session(session_, recorders_, tools_).notice, "The microphone stopped. The system audio stopped.");
}

TEST_F(FinalizeTest, FileDurationsReplaceTheClockDelay) {
  write_bytes("raw_screen.mp4", 10);
  write_bytes("raw_webcam.mp4", 10);
  // The stale webcam_delay_ms of 7 in the manifest must be overwritten, and fps kept.
  std::ofstream(file("capture_manifest.json")) << R"({"fps":30,"webcam_delay_ms":7})";
  recorders_.clock = {1'000'000'000, 1'250'999'999};
  tools_.find_ffmpeg = [] { return std::string("/bin/false"); };
  tools_.media_duration = [this](const std::string& path) -> Result<double> {
    return path == file("raw_screen.mp4") ? 12.3456 : 12.0;
  };
  // With durations available, the file delay (12.3456 - 12.0 gives 346) wins over the clock delay
  // (250). FFmpeg is /bin/false, so no real probing interferes.
  EXPECT_EQ(finalize_session(session_, recorders_, tools_).webcam_delay_ms, 346u);
  EXPECT_EQ(read_text(file("capture_manifest.json")), R"({"fps":30,"webcam_delay_ms":346})");

  tools_.media_duration = [](const std::string&) -> Result<double> { return fail("Failed to parse duration"); };
  // When the duration lookup fails, the delay falls back to the clock figure: 1,250,999,999 -
  // 1,000,000,000 ns, truncated to 250.
  EXPECT_EQ(finalize_session(session_, recorders_, tools_).webcam_delay_ms, 250u);
}

}  // namespace
}  // namespace tavlet::app
