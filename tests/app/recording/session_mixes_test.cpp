// Sessions that lost their mixed video get it made again, once, and only
// where it is theirs to make; a disk that fills during the mix loses nothing.
// Real FFmpeg on media made here; the full disk is a small tmpfs (skipped
// where mounting is not allowed).
#include "app/recording/session_mixes.h"

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/recording/media_checks.h"
#include "app/recording/screen_finish.h"

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;

class SessionMixesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fmt::format("tavlet_session_mixes_{}", ::getpid());
    fs::remove_all(root_);
    fs::create_directories(root_ / "projects");
    fs::create_directories(root_ / "elsewhere");
    tools_ = default_finalize_tools();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A session as a stop leaves it before the mix: the screen video and both tracks.
  fs::path recorded_session(const fs::path& folder, double seconds = 2.0) {
    fs::create_directories(folder);
    EXPECT_TRUE(make_test_video((folder / "raw_screen.mp4").string(), seconds));
    EXPECT_TRUE(make_test_tone((folder / "mic_track.wav").string(), seconds, 1));
    EXPECT_TRUE(make_test_tone((folder / "system_audio_track.wav").string(), seconds, 2));
    return folder;
  }

  static void expect_mixed(const fs::path& folder, double seconds) {
    const std::string muxed = (folder / "muxed_screen.mp4").string();
    ASSERT_TRUE(fs::is_regular_file(muxed)) << folder;
    EXPECT_FALSE(fs::exists(folder / "muxed_screen.mp4.part"));
    const auto audio = probe_audio(muxed);
    ASSERT_TRUE(audio) << "the mixed video has no sound";
    EXPECT_EQ(audio->codec, "aac");
    const auto length = probe_video_duration(muxed);
    ASSERT_TRUE(length);
    EXPECT_NEAR(*length, seconds, 0.15);
    EXPECT_EQ(video_stream_md5(muxed), video_stream_md5((folder / "raw_screen.mp4").string()));
  }

  fs::path root_;
  FinalizeTools tools_;
};

TEST_F(SessionMixesTest, OnlyASessionWithTracksAndNoMixedVideoLostIt) {
  const fs::path projects = root_ / "projects";
  struct Case {
    const char* name;
    void (*shape)(const fs::path& folder, const fs::path& root);
    bool missing;
  };
  const Case cases[] = {
      {"tracks, no mixed video", [](const fs::path&, const fs::path&) {}, true},
      {"a stale part file", [](const fs::path& f, const fs::path&) { std::ofstream(f / "muxed_screen.mp4.part") << "half"; },
       true},
      {"only the system audio",
       [](const fs::path& f, const fs::path&) { fs::remove(f / "mic_track.wav"); }, true},
      {"mixed already", [](const fs::path& f, const fs::path&) { std::ofstream(f / "muxed_screen.mp4") << "x"; }, false},
      {"tracks of a header only",
       [](const fs::path& f, const fs::path&) {
         fs::resize_file(f / "mic_track.wav", 100);
         fs::resize_file(f / "system_audio_track.wav", 68);
       },
       false},
      {"screen video not finished yet",
       [](const fs::path& f, const fs::path&) { fs::rename(f / "raw_screen.mp4", f / "raw_screen.recording.mp4"); },
       false},
      {"a linked track",
       [](const fs::path& f, const fs::path& root) {
         fs::remove(f / "mic_track.wav");
         fs::rename(f / "system_audio_track.wav", root / "elsewhere" / "outside.wav");
         fs::create_symlink(root / "elsewhere" / "outside.wav", f / "system_audio_track.wav");
       },
       false},
  };
  const fs::path model = recorded_session(root_ / "model");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = projects / "Case";
    fs::remove_all(folder);
    fs::copy(model, folder);
    c.shape(folder, root_);
    EXPECT_EQ(mixed_video_missing(folder), c.missing);
  }
  // The session itself a link: never treated as one.
  fs::create_directory_symlink(model, projects / "Linked");
  EXPECT_TRUE(mixed_video_missing(model));
  EXPECT_FALSE(mixed_video_missing(projects / "Linked"));
}

TEST_F(SessionMixesTest, StartUpMakesTheLostMixedVideosAndLeavesLinkedFoldersAlone) {
  const fs::path projects = root_ / "projects";
  const fs::path quit = recorded_session(projects / "Quit_during_the_mix", 3.0);
  std::ofstream(quit / "muxed_screen.mp4.part") << "what FFmpeg wrote before it was ended";
  const fs::path outside = recorded_session(root_ / "elsewhere" / "Outside");
  fs::create_directory_symlink(outside, projects / "Link_to_outside");

  EXPECT_EQ(remake_missing_mixed_videos(projects, tools_), 1u);
  expect_mixed(quit, 3.0);
  EXPECT_FALSE(fs::exists(outside / "muxed_screen.mp4")) << "a linked folder was written into";
  // Made once: the next start finds nothing to do.
  EXPECT_EQ(remake_missing_mixed_videos(projects, tools_), 0u);
}

TEST_F(SessionMixesTest, OneMixOfASessionAtATime) {
  const fs::path folder = recorded_session(root_ / "projects" / "Busy");
  {
    auto claim = claim_mix(folder.string());
    ASSERT_TRUE(claim);
    EXPECT_FALSE(claim_mix(folder.string() + "/")) << "the same folder written otherwise";
    claim->report(0.25);
    const auto under_way = mixes_under_way();
    ASSERT_EQ(under_way.size(), 1u);
    EXPECT_EQ(under_way[0].session_dir, folder.string());
    EXPECT_EQ(under_way[0].progress, 0.25);
    // Its mix belongs to whoever claimed it: opening the session makes nothing.
    EXPECT_FALSE(remake_mixed_video(folder, tools_));
    EXPECT_FALSE(fs::exists(folder / "muxed_screen.mp4"));
  }
  EXPECT_TRUE(mixes_under_way().empty());
  EXPECT_TRUE(remake_mixed_video(folder, tools_));
  expect_mixed(folder, 2.0);
}

TEST_F(SessionMixesTest, ADiskThatFillsDuringTheMixLosesNothing) {
  const fs::path folder = root_ / "projects" / "Full_disk";
  fs::create_directories(folder);
  std::string why;
  const auto disk = SmallDisk::mount(folder, 8u << 20, why);
  if (!disk) GTEST_SKIP() << "cannot mount a small tmpfs here: " << why;
  recorded_session(folder, 4.0);
  // Room for a part of the mixed video only.
  const auto space = fs::space(folder);
  const uint64_t screen_bytes = fs::file_size(folder / "raw_screen.mp4");
  ASSERT_GT(space.available, screen_bytes / 2);
  {
    // Written out: a sparse file would take no room.
    std::ofstream filler(folder / "filler.bin", std::ios::binary);
    filler << std::string(space.available - screen_bytes / 2, 'x');
  }

  FinalizeOutcome outcome;
  outcome.has_mic = outcome.has_system = true;
  const MixedVideo mixed = finish_mixed_video(folder.string(), outcome, tools_);
  EXPECT_EQ(mixed.path, "");
  EXPECT_THAT(mixed.notice, ::testing::AllOf(::testing::HasSubstr("\"Full_disk\""),
                                             ::testing::HasSubstr("because the disk is full"),
                                             ::testing::HasSubstr("free some disk space")));
  // No silent copy stands in for it, no half file stays, and what it is made of is kept.
  EXPECT_FALSE(fs::exists(folder / "muxed_screen.mp4"));
  EXPECT_FALSE(fs::exists(folder / "muxed_screen.mp4.part"));
  for (const char* kept : {"raw_screen.mp4", "mic_track.wav", "system_audio_track.wav"}) {
    EXPECT_GT(fs::file_size(folder / kept), 100u) << kept;
  }
  EXPECT_TRUE(mixed_video_missing(folder));

  // Once there is room, opening it again makes it.
  fs::remove(folder / "filler.bin");
  EXPECT_TRUE(remake_mixed_video(folder, tools_));
  expect_mixed(folder, 4.0);
}

// A WAV whose header claims more sound than it holds (its RIFF and data
// sizes set to 4 GB, as a damaged file may say) and whose sound runs on past
// the picture: the remade mixed video still lasts as long as the screen video.
TEST_F(SessionMixesTest, ARemadeMixLastsAsLongAsTheScreenVideoWhateverTheTracksClaim) {
  const fs::path folder = recorded_session(root_ / "projects" / "Damaged_header", 1.0);
  const std::string system = (folder / "system_audio_track.wav").string();
  ASSERT_TRUE(make_test_tone(system, 6.0, 2));
  std::string wav = read_text(system);
  const size_t data = wav.find("data");
  ASSERT_NE(data, std::string::npos);
  for (size_t at : {size_t{4}, data + 4}) wav.replace(at, 4, std::string(4, '\xff'));
  std::ofstream(system, std::ios::binary | std::ios::trunc) << wav;

  EXPECT_TRUE(remake_mixed_video(folder, tools_));
  expect_mixed(folder, 1.0);
  const auto audio = probe_audio((folder / "muxed_screen.mp4").string());
  ASSERT_TRUE(audio);
  EXPECT_LE(audio->duration_s, 1.0 + 0.1) << "the sound runs on past the picture";
}

}  // namespace
}  // namespace tavlet::app
