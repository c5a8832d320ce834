// What work cut short leaves in the projects and storage folders goes at
// start-up, and nothing else does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/leftover_files.h"

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  const char* name;
  bool leftover;
};

TEST(LeftoverFiles, Names) {
  const NameCase cases[] = {
      {".tavlet_a1B2c3_temp_raw_screen.mp4", true},     // a join
      {".tavlet_Zz09yx_temp_mic_track.wav", true},
      {".tavlet_q7w8e9_My export.mp4", true},           // an export
      {".tavlet_abc123_thumbnail.jpg", true},
      {".capture_manifest.json.Ab12Cd", true},          // a manifest save
      {".tracking_events.json.XyZ789", true},
      {".Demo project.tavletproj.k3J9aa", true},        // a document save
      {".concat_list_raw_screen.mp4.txt.Qw12Er", true},
      {".raw_webcam.webm.4242.7.123456", true},        // a page's write into a session
      {"muxed_screen.mp4.part", true},
      {"raw_screen.mp4.part", true},                    // the encoder's ordinary copy of a take cut short
      {"concat_list_mic_track.wav.txt", true},
      // Not the program's own temporaries.
      {"raw_screen.mp4", false},
      {"raw_screen.recording.mp4", false},              // a take to finish
      {"tracking_events.partial.jsonl", false},
      {".tavlet_abc12_short.mp4", false},
      {".tavlet_abc-12_x.mp4", false},
      {".bashrc.backup", false},                        // a user's file of the same shape
      {".notes.txt.Ab12Cd", false},
      {".holiday.mp4.1.2.3", false},
      {"concat_list_other.txt", false},
      {".tavlet_", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_leftover_file_name(c.name), c.leftover);
  }
}

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(LeftoverFiles, GoFromTheFolderAndItsSessionsOnly) {
  const fs::path root = fs::temp_directory_path() / ("tavlet_leftovers_" + std::to_string(::getpid()));
  const fs::path session = root / "Session 1";
  const fs::path deeper = session / "inner";
  const fs::path elsewhere = root.string() + "_elsewhere";
  fs::create_directories(deeper);
  fs::create_directories(elsewhere);
  touch(root / ".tavlet_a1b2c3_export.mp4");
  touch(session / ".tavlet_d4e5f6_temp_raw_screen.mp4");
  touch(session / "muxed_screen.mp4.part");
  touch(session / "raw_screen.mp4");
  touch(session / ".notes.txt.Ab12Cd");
  touch(deeper / ".tavlet_g7h8i9_temp_raw_screen.mp4");  // not a session folder
  touch(elsewhere / ".tavlet_j1k2l3_temp_raw_screen.mp4");
  // Links are never followed, whatever their name.
  fs::create_directory_symlink(elsewhere, root / "Linked session");
  fs::create_symlink(elsewhere / ".tavlet_j1k2l3_temp_raw_screen.mp4", session / ".tavlet_m4n5o6_temp_mic_track.wav");

  EXPECT_EQ(remove_leftover_files(root), 3u);
  EXPECT_FALSE(fs::exists(root / ".tavlet_a1b2c3_export.mp4"));
  EXPECT_FALSE(fs::exists(session / ".tavlet_d4e5f6_temp_raw_screen.mp4"));
  EXPECT_FALSE(fs::exists(session / "muxed_screen.mp4.part"));
  EXPECT_TRUE(fs::exists(session / "raw_screen.mp4"));
  EXPECT_TRUE(fs::exists(session / ".notes.txt.Ab12Cd"));
  EXPECT_TRUE(fs::exists(deeper / ".tavlet_g7h8i9_temp_raw_screen.mp4"));
  EXPECT_TRUE(fs::exists(elsewhere / ".tavlet_j1k2l3_temp_raw_screen.mp4"));
  EXPECT_TRUE(fs::is_symlink(session / ".tavlet_m4n5o6_temp_mic_track.wav"));
  EXPECT_EQ(remove_leftover_files(root / "missing"), 0u);
  fs::remove_all(root);
  fs::remove_all(elsewhere);
}

}  // namespace
}  // namespace tavlet::app
