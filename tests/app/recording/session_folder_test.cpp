/*
 * Tests how a session folder's name and path are built and how a folder is claimed on disk. A name
 * comes from a project name and a time stamp: spaces become underscores, letters and numbers of
 * any script are kept, other characters are dropped, and "Recording" stands in when nothing is
 * left. A path joins a root to that name, and an empty output path falls back to the projects
 * root. Creating a folder whose name is taken adds a numeric suffix.
 */
#include "app/recording/session_folder.h"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "project/project_paths.h"

namespace tavlet::app {
namespace {

// A fixed stamp keeps the expected names the same on every run.
constexpr std::string_view kStamp = "20250304_090507";

TEST(SessionFolderName, SanitisedProjectNames) {
  struct Case {
    std::optional<std::string> name;
    std::string folder;
  };
  // Outer spaces are trimmed, but each inner space becomes its own underscore, so "a  b" gives
  // "a__b", while a tab is dropped.
  const Case cases[] = {
      {"  My Demo  ", "My_Demo_20250304_090507"},
      {"Q1/Report: Final.2", "Q1Report_Final2_20250304_090507"},
      {"a  b", "a__b_20250304_090507"},
      {"a\tb", "ab_20250304_090507"},
      {"under_score-dash", "under_score-dash_20250304_090507"},
      // Arabic with an Arabic-Indic digit, Cyrillic, Chinese, superscript two.
      {"\u062A\u0633\u062C\u064A\u0644 \u0663", "\u062A\u0633\u062C\u064A\u0644_\u0663_20250304_090507"},
      {"\u041F\u0440\u0438\u0432\u0435\u0442 \u4E16\u754C", "\u041F\u0440\u0438\u0432\u0435\u0442_\u4E16\u754C_20250304_090507"},
      {"x\u00B2 \u2167", "x\u00B2_\u2167_20250304_090507"},
      // Emoji, symbols and invalid UTF-8 are dropped.
      {"Demo \U0001F600\u00A9!", "Demo_20250304_090507"},
      {std::string("ok\xC3(", 4), "ok_20250304_090507"},
      {std::nullopt, "Recording_20250304_090507"},
      {"", "Recording_20250304_090507"},
      {"!!!", "Recording_20250304_090507"},
      {"   ", "Recording_20250304_090507"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.value_or("<none>"));
    EXPECT_EQ(session_folder_name(c.name, kStamp), c.folder);
  }
}

TEST(SessionFolderName, RootsAndPaths) {
  struct Case {
    std::string output_path;
    std::string name;
    std::string path;
  };
  const std::string projects = project::to_forward_slashes(project::projects_root_dir().string());
  // Backslashes turn into forward slashes and a trailing slash is kept, giving "//". A blank but
  // non-empty root is used as it stands.
  const Case cases[] = {
      {"D:\\Recordings", "Recording_20250304_090507", "D:/Recordings/Recording_20250304_090507"},
      {"D:/Recordings/", "Recording_20250304_090507", "D:/Recordings//Recording_20250304_090507"},
      {"   ", "a_1", "   /a_1"},
      {"", "Recording_20250304_090507", projects + "/Recording_20250304_090507"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output_path);
    EXPECT_EQ(session_folder_path(session_root(c.output_path), c.name), c.path);
  }
  EXPECT_TRUE(projects.ends_with("/Tavlet"));
}

TEST(SessionFolderName, TimeStampShape) {
  const std::string stamp = session_time_stamp();
  // Same shape as kStamp: fifteen characters with the underscore at index 8.
  ASSERT_EQ(stamp.size(), 15u);
  EXPECT_EQ(stamp[8], '_');
}

TEST(SessionFolder, SecondFolderOfTheSameNameGetsASuffix) {
  const auto root = std::filesystem::temp_directory_path() / fmt::format("tavlet_rec_unique_{}", ::getpid());
  std::filesystem::remove_all(root);
  // The "nested" parent does not exist yet, so creation must make it. Later calls get "_2", then
  // "_3".
  const std::string path = (root / "nested" / "Demo_20250304_090507").string();
  EXPECT_EQ(create_unique_session_dir(path), path);
  EXPECT_EQ(create_unique_session_dir(path), path + "_2");
  EXPECT_EQ(create_unique_session_dir(path), path + "_3");
  EXPECT_TRUE(std::filesystem::is_directory(path + "_3"));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tavlet::app
