// The screen video of a recording cut short at any moment: the fragmented
// recording file that the real encoder command line writes, cut at several
// points, killed with SIGKILL, or stopped by a full disk (a small tmpfs),
// finishes into a playable raw_screen.mp4 holding all but about its last
// second. Real FFmpeg throughout; the tmpfs needs the right to mount (the
// test says so and is skipped where it has none).
#include "app/recording/screen_finish.h"
#include "app/recording/session_video_length.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/recording/media_checks.h"
#include "capture/screen_encoder.h"
#include "platform/file_lock.h"

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kFps = 20;

int frame_count(const std::string& path) {
  auto out = run_tool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                  "stream=nb_read_frames", "-of", "csv=p=0", path});
  return out ? std::atoi(out->c_str()) : -1;
}

// A raw yuv420p frame: noise (so it does not compress to nothing) or a flat grey.
std::vector<std::byte> frame(uint32_t seed, bool noise) {
  std::vector<std::byte> bytes(kWidth * kHeight * 3 / 2, std::byte{128});
  if (!noise) return bytes;
  uint32_t state = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::byte>(state >> 24);
  }
  return bytes;
}

// The screen encoder as the capture engine runs it, writing `path` and the
// ordinary copy beside it.
Result<platform::ChildProcess> start_encoder(const fs::path& path, uint32_t fps = kFps) {
  platform::SpawnOptions options;
  options.program = "ffmpeg";
  options.args = capture::screen_encoder_args(kWidth, kHeight, fps, "libx264", path.string(),
                                              (path.parent_path() / "raw_screen.mp4.part").string());
  options.args.insert(options.args.begin(), {"-v", "error"});
  options.stdin_mode = platform::StdioMode::Pipe;
  options.stderr_mode = platform::StdioMode::Pipe;
  return platform::ChildProcess::spawn(options);
}

class ScreenFinishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fmt::format("tavlet_screen_finish_{}", ::getpid());
    fs::remove_all(root_);
    session_ = root_ / "Recording_1";
    fs::create_directories(session_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path recording() const { return session_ / "raw_screen.recording.mp4"; }
  fs::path part() const { return session_ / "raw_screen.mp4.part"; }
  fs::path finished() const { return session_ / "raw_screen.mp4"; }

  // A whole recording of `frames` frames (plus the encoder's dropped warm-up frame).
  void record(const fs::path& path, int frames, bool noise = false, uint32_t fps = kFps) {
    auto encoder = start_encoder(path, fps);
    ASSERT_TRUE(encoder) << encoder.error();
    for (int i = 0; i <= frames; ++i) ASSERT_TRUE(encoder->write_stdin(frame(i, noise)));
    encoder->close_stdin();
    ASSERT_TRUE(encoder->wait().success());
  }

  fs::path root_;
  fs::path session_;
};

TEST_F(ScreenFinishTest, ARecordingCutAnywhereFinishesIntoAllButItsLastFragment) {
  const fs::path whole = root_ / "whole.mp4";
  record(whole, 80);  // 4 s
  const auto size = fs::file_size(whole);
  const uint64_t fragments = whole_fragments(whole);
  EXPECT_GE(fragments, 4u);

  struct Case {
    const char* name;
    uint64_t bytes;
    ScreenFinish outcome;
    int min_frames, max_frames;
  };
  const Case cases[] = {
      {"complete", size, ScreenFinish::kFinished, 80, 80},
      {"cut in its last fragment", size - 200, ScreenFinish::kFinished, 60, 79},
      {"cut half way", size / 2, ScreenFinish::kFinished, 20, 60},
      {"only the file header (cut at 48 bytes)", 48, ScreenFinish::kEmpty, 0, 0},
      {"empty (killed before FFmpeg wrote anything)", 0, ScreenFinish::kEmpty, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(finished());
    fs::copy_file(whole, recording(), fs::copy_options::overwrite_existing);
    fs::resize_file(recording(), c.bytes);
    auto outcome = finish_screen_recording(session_, "ffmpeg");
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(*outcome, c.outcome);
    EXPECT_FALSE(fs::exists(recording()));
    if (c.outcome == ScreenFinish::kFinished) {
      const int frames = frame_count(finished().string());
      EXPECT_GE(frames, c.min_frames);
      EXPECT_LE(frames, c.max_frames);
      // An ordinary MP4 now: the frames decode from start to end without error.
      EXPECT_TRUE(run_tool("ffmpeg", {"-v", "error", "-xerror", "-i", finished().string(), "-f", "null", "-"}));
    } else {
      EXPECT_FALSE(fs::exists(finished()));
    }
  }
  // Nothing to do for a session finished before.
  EXPECT_EQ(finish_screen_recording(session_, "ffmpeg").value(), ScreenFinish::kNothingToFinish);
}

// What FFmpeg's probe answers for the length of `path`, as the editor asks it.
std::optional<double> probed_seconds(const fs::path& path) {
  auto out = run_tool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                  "default=noprint_wrappers=1:nokey=1", path.string()});
  if (!out) return std::nullopt;
  return std::strtod(out->c_str(), nullptr);
}

TEST_F(ScreenFinishTest, AFinishedVideoTellsTheLengthFFmpegsProbeGives) {
  struct Case {
    const char* name;
    int frames;
    bool noise;
    uint32_t fps;
  };
  const Case cases[] = {
      {"grey, 20 fps, under a fragment", 13, false, 20},
      {"noise, 20 fps", 61, true, 20},
      {"grey, 30 fps", 95, false, 30},
      {"grey, 60 fps", 190, false, 60},
      {"noise, 25 fps", 77, true, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(finished());
    record(recording(), c.frames, c.noise, c.fps);
    // The recording file itself (fragmented) is left to the probe.
    EXPECT_FALSE(finished_video_seconds(recording()));
    ASSERT_EQ(finish_screen_recording(session_, "ffmpeg").value(), ScreenFinish::kFinished);
    const auto probed = probed_seconds(finished());
    ASSERT_TRUE(probed);
    EXPECT_NEAR(*probed, static_cast<double>(c.frames) / c.fps, 1.0 / c.fps);
    const auto read = finished_video_seconds(finished());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, *probed);
  }
  // Anything else is left to the probe: cut short, not an MP4, missing.
  const auto size = fs::file_size(finished());
  for (uint64_t cut : {size - 8, size / 2}) {
    fs::copy_file(finished(), root_ / "cut.mp4", fs::copy_options::overwrite_existing);
    fs::resize_file(root_ / "cut.mp4", cut);
    EXPECT_FALSE(finished_video_seconds(root_ / "cut.mp4")) << "cut at " << cut;
  }
  std::ofstream(root_ / "text.mp4") << "not a video at all";
  EXPECT_FALSE(finished_video_seconds(root_ / "text.mp4"));
  EXPECT_FALSE(finished_video_seconds(root_ / "missing.mp4"));

  // The library and the editor measure a finished screen video from its
  // header, and any other file through the probe.
  bool from_header = false;
  const auto measured = session_video_seconds(finished(), &from_header);
  ASSERT_TRUE(measured) << measured.error();
  EXPECT_TRUE(from_header);
  EXPECT_EQ(*measured, *finished_video_seconds(finished()));
  EXPECT_EQ(session_media_tools().video_duration(finished().string()).value(), *measured);
  EXPECT_FALSE(session_video_seconds(root_ / "text.mp4", &from_header));
  EXPECT_FALSE(from_header);
}

TEST_F(ScreenFinishTest, EncoderKilledMidRecordingKeepsAllButAboutTheLastSecond) {
  auto encoder = start_encoder(recording());
  ASSERT_TRUE(encoder) << encoder.error();
  // Three seconds of frames reach the encoder, which writes each finished
  // second; then the program and its encoder die at once.
  for (int i = 0; i <= 60; ++i) ASSERT_TRUE(encoder->write_stdin(frame(i, false)));
  std::this_thread::sleep_for(1500ms);
  encoder->kill(SIGKILL);
  encoder->wait();

  EXPECT_GE(whole_fragments(recording()), 2u);
  auto outcome = finish_screen_recording(session_, "ffmpeg");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, ScreenFinish::kFinished);
  const int frames = frame_count(finished().string());
  EXPECT_GE(frames, 40) << "more than the last second was lost";
  EXPECT_LE(frames, 60);
  EXPECT_FALSE(fs::exists(part())) << "the encoder's unfinished ordinary copy was left";
}

ino_t inode(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The encoder's own ordinary copy becomes raw_screen.mp4 when it holds every
// frame of the recording's whole fragments, and is never taken otherwise;
// the folder's name (a bar, brackets, quotes, spaces, a backslash) never
// sends either of the encoder's outputs elsewhere.
TEST_F(ScreenFinishTest, TheEncodersOrdinaryCopyIsTakenOnlyWhenItHoldsEveryFrame) {
  session_ = root_ / "Take |[f=mp4]x 'q' \\ ";
  fs::create_directories(session_);
  struct Case {
    const char* name;
    std::function<void()> change;
    bool taken;
    int min_frames, max_frames;
  };
  const Case cases[] = {
      {"the encoder ended at the end of its input", [] {}, true, 40, 40},
      {"the encoder killed before it wrote the copy's end",
       [&] { fs::resize_file(part(), fs::file_size(part()) / 2); }, false, 40, 40},
      {"the recording cut in its last fragment", [&] { fs::resize_file(recording(), fs::file_size(recording()) - 200); },
       false, 20, 39},
      {"a link under the copy's name",
       [&] {
         fs::remove(part());
         std::ofstream(root_ / "victim.txt") << "keep me";
         fs::create_symlink(root_ / "victim.txt", part());
       },
       false, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(finished());
    record(recording(), 40);
    ASSERT_TRUE(fs::is_regular_file(part()));
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const auto name = entry.path().filename();
      if (entry.is_regular_file() && entry.path().parent_path() != session_ && name != "victim.txt" && name != "held.mp4") {
        ADD_FAILURE() << "written outside the folder: " << entry.path();
      }
    }
    c.change();
    // A second name holds the copy's inode, so that no new file can be given its number.
    const fs::path held = root_ / "held.mp4";
    fs::remove(held);
    if (fs::is_regular_file(fs::symlink_status(part()))) fs::create_hard_link(part(), held);
    ASSERT_EQ(finish_screen_recording(session_, "ffmpeg").value(), ScreenFinish::kFinished);
    EXPECT_EQ(inode(finished()) == inode(held), c.taken);
    EXPECT_FALSE(fs::exists(fs::symlink_status(part())));
    EXPECT_FALSE(fs::exists(recording()));
    const int frames = frame_count(finished().string());
    EXPECT_GE(frames, c.min_frames);
    EXPECT_LE(frames, c.max_frames);
    EXPECT_TRUE(run_tool("ffmpeg", {"-v", "error", "-xerror", "-i", finished().string(), "-f", "null", "-"}));
  }
  EXPECT_EQ(read_text((root_ / "victim.txt").string()), "keep me");
}

TEST_F(ScreenFinishTest, WhatIsNotToBeFinished) {
  // Being recorded: the recorder's lock is held on the file.
  record(recording(), 20);
  {
    auto lock = platform::FileLock::try_lock(recording(), platform::FileLock::Create::kNo);
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_EQ(finish_screen_recording(session_, "ffmpeg").value(), ScreenFinish::kBeingRecorded);
    EXPECT_TRUE(fs::exists(recording()));
    EXPECT_FALSE(fs::exists(finished()));
  }
  // A FIFO planted under the name is refused at once, never read.
  fs::remove(recording());
  ASSERT_EQ(::mkfifo(recording().c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  auto fifo = finish_screen_recording(session_, "ffmpeg");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  ASSERT_FALSE(fifo);
  EXPECT_THAT(fifo.error(), ::testing::HasSubstr("not a regular file"));
  // A link planted at raw_screen.mp4 is replaced, its target untouched.
  fs::remove(recording());
  record(recording(), 20);
  std::ofstream(root_ / "victim.txt") << "keep me";
  fs::create_symlink(root_ / "victim.txt", finished());
  EXPECT_EQ(finish_screen_recording(session_, "ffmpeg").value(), ScreenFinish::kFinished);
  EXPECT_FALSE(fs::is_symlink(finished()));
  EXPECT_EQ(read_text((root_ / "victim.txt").string()), "keep me");
  EXPECT_EQ(frame_count(finished().string()), 20);
}

TEST_F(ScreenFinishTest, StartUpFinishesOnlyTheSessionsCutShort) {
  const fs::path cut = root_ / "Cut_short";
  const fs::path live = root_ / "Being_recorded";
  const fs::path done = root_ / "Finished";
  for (const auto& folder : {cut, live, done}) fs::create_directories(folder);
  record(cut / "raw_screen.recording.mp4", 40);
  record(live / "raw_screen.recording.mp4", 40);
  record(done / "raw_screen.mp4", 40);
  auto lock = platform::FileLock::try_lock(live / "raw_screen.recording.mp4", platform::FileLock::Create::kNo);
  ASSERT_TRUE(lock);
  // A session folder that is a link to one outside: left as it is there.
  const fs::path outside = root_.parent_path() / fmt::format("tavlet_screen_finish_outside_{}", ::getpid());
  fs::remove_all(outside);
  fs::create_directories(outside);
  record(outside / "raw_screen.recording.mp4", 40);
  fs::create_directory_symlink(outside, root_ / "Linked");

  const auto found = finish_interrupted_sessions(root_, "ffmpeg");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].session_dir, cut.string());
  EXPECT_EQ(found[0].outcome, ScreenFinish::kFinished);
  EXPECT_THAT(interrupted_session_notice(found[0]),
              ::testing::AllOf(::testing::HasSubstr("\"Cut_short\" was cut short"), ::testing::HasSubstr("recovered")));
  EXPECT_EQ(frame_count((cut / "raw_screen.mp4").string()), 40);
  EXPECT_TRUE(fs::exists(live / "raw_screen.recording.mp4"));
  EXPECT_FALSE(fs::exists(live / "raw_screen.mp4"));
  EXPECT_TRUE(finish_interrupted_sessions(root_, "ffmpeg").empty());
  EXPECT_TRUE(fs::exists(outside / "raw_screen.recording.mp4"));
  EXPECT_FALSE(fs::exists(outside / "raw_screen.mp4"));
  fs::remove_all(outside);
}

TEST_F(ScreenFinishTest, ADiskThatFillsUpStillGivesAPlayableVideo) {
  std::string why;
  const auto disk = SmallDisk::mount(session_, 6u << 20, why);
  if (!disk) GTEST_SKIP() << "cannot mount a small tmpfs here: " << why;
  {
    std::ofstream filler(session_ / "filler.bin", std::ios::binary);
    filler << std::string(1u << 20, 'x');
  }
  // Noise frames do not compress: the disk is full within a few dozen.
  auto encoder = start_encoder(recording());
  ASSERT_TRUE(encoder) << encoder.error();
  for (int i = 0; i < 400; ++i) {
    if (!encoder->write_stdin(frame(i, true))) break;
  }
  encoder->close_stdin();
  EXPECT_FALSE(encoder->wait().success()) << "the disk did not fill";
  const uint64_t fragments = whole_fragments(recording());
  ASSERT_GE(fragments, 1u);
  // The encoder's ordinary copy goes, and its room with it.
  fs::remove(part());
  {
    std::ofstream filler(session_ / "filler-2.bin", std::ios::binary);
    const std::string block(64u << 10, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

  // No room for a copy: the recording itself, cut after its last whole
  // fragment, becomes the session's video.
  auto finished_now = finish_screen_recording(session_, "ffmpeg");
  ASSERT_TRUE(finished_now) << finished_now.error();
  EXPECT_EQ(*finished_now, ScreenFinish::kFinished);
  EXPECT_FALSE(fs::exists(recording()));
  for (const auto& entry : fs::directory_iterator(session_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tavlet_")) << "temporary file left behind";
  }
  EXPECT_EQ(whole_fragments(finished()), fragments);
  EXPECT_EQ(frame_count(finished().string()), static_cast<int>(fragments) * static_cast<int>(kFps));
  EXPECT_TRUE(run_tool("ffmpeg", {"-v", "error", "-xerror", "-i", finished().string(), "-f", "null", "-"}));
}

}  // namespace
}  // namespace tavlet::app
