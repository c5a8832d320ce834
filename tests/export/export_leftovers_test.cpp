// Temporary export files left by an export that was killed are removed at the
// next export into their folder: only those, only regular files, never one
// another export may still be writing.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "export/export_output.h"

namespace tavlet::exporter {
namespace {

namespace fs = std::filesystem;

// A leftover name is a dot, tavlet_, six letters or digits, an underscore and a non-empty stem
// with an mp4 ending in any case. Spaces and parentheses are allowed in the stem. The recorder's
// and thumbnail stems and other extensions are excluded, as are a four-character id, a hyphen, a
// '!' or a missing dot.
TEST(ExportLeftovers, OnlyTheProgramsOwnTemporaryExportNames) {
  const struct {
    const char* name;
    bool leftover;
  } cases[] = {
      {".tavlet_a1B2c3_k.mp4", true},
      {".tavlet_a1B2c3_My talk (final).MP4", true},
      {".tavlet_a1B2c3_raw_screen.mp4", false},  // the recorder's, in a session folder
      {".tavlet_a1B2c3_export_keyframe.mp4", false},
      {".tavlet_a1B2c3_thumbnail.jpg", false},
      {".tavlet_a1B2c3_.mp4", false},
      {".tavlet_a1B2_k.mp4", false},
      {".tavlet_a1B2c3-k.mp4", false},
      {".tavlet_a1B2c!_k.mp4", false},
      {"tavlet_a1B2c3_k.mp4", false},
      {"k.mp4", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_export_leftover_name(c.name), c.leftover);
  }
}

TEST(ExportLeftovers, RemovedByTheNextExportIntoTheFolder) {
  // The process id keeps parallel runs from sharing the folder.
  const fs::path dir = fs::temp_directory_path() / ("tavlet_leftovers_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "elsewhere");
  const auto make = [&](const fs::path& path, bool old) {
    std::ofstream(path) << "partial";
    // Backdating by an hour marks a file as old enough to remove; a fresh one may still be in use
    // by another export.
    if (old) fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  make(dir / ".tavlet_Ab12Cd_k.mp4", true);
  make(dir / ".tavlet_Zz99zz_other.mp4", true);
  make(dir / ".tavlet_Qq11qq_running.mp4", false);  // being written now
  make(dir / ".tavlet_Ab12Cd_notes.txt", true);
  make(dir / "elsewhere" / "kept.mp4", true);
  fs::create_symlink(dir / "elsewhere" / "kept.mp4", dir / ".tavlet_Ln12kk_link.mp4");
  fs::create_directory(dir / ".tavlet_Dd12dd_folder.mp4");

  // Creating the temporary output for k.mp4 runs the cleanup. Both old leftovers go, whatever
  // their stem. The fresh file, the .txt file and the directory stay, and the link is neither
  // removed nor followed to its target.
  auto temporary = create_temporary_output(dir / "k.mp4");
  ASSERT_TRUE(temporary.has_value()) << temporary.error();
  EXPECT_FALSE(fs::exists(dir / ".tavlet_Ab12Cd_k.mp4"));
  EXPECT_FALSE(fs::exists(dir / ".tavlet_Zz99zz_other.mp4"));
  EXPECT_TRUE(fs::exists(*temporary));
  for (const char* kept : {".tavlet_Qq11qq_running.mp4", ".tavlet_Ab12Cd_notes.txt", ".tavlet_Dd12dd_folder.mp4"}) {
    EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  }
  EXPECT_TRUE(fs::is_symlink(dir / ".tavlet_Ln12kk_link.mp4"));
  EXPECT_TRUE(fs::exists(dir / "elsewhere" / "kept.mp4"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tavlet::exporter
