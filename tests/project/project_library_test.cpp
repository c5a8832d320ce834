/*
 * Tests session management in the projects folder. duplicate_project copies a session's top-level
 * files into a new folder under the root, and rewrites the document's id, name, sessionDir and
 * media paths to point into the copy. delete_project_session removes only real session folders
 * directly inside the root. reveal_project_in_explorer refuses a missing path. Sources are written
 * with write_text, and lengths come from fixed_tools.
 */
#include <gtest/gtest.h>

#include "project/project_library.h"
#include "project_fixture.h"

namespace tavlet::project {
namespace {
namespace fs = std::filesystem;

using testing::read_text;
using testing::TempDirTest;
using testing::write_text;

using ProjectLibrary = TempDirTest;

TEST_F(ProjectLibrary, DuplicateCopiesFilesAndRewritesTheDocument) {
  const auto root = dir_ / "Tavlet";
  const auto source = dir_ / "elsewhere" / "Recording_1";
  write_text(source / "muxed_screen.mp4", "video");
  write_text(source / "thumbnail.jpg", "jpeg");
  write_text(source / "sub" / "inner.txt", "not copied");
  // Media paths come in several forms, including a foreign absolute path and URL-encoded asset
  // links with a query. Each is rewritten by file name into the copy's folder, and the null scene
  // tests how non-object scenes are handled.
  write_text(source / "project.tavletproj", R"({
    "id": "old", "name": "Old", "createdAt": "2025-01-01T00:00:00.000Z",
    "scenes": [
      {"videoSrc": "C:/Videos/Tavlet/Recording_1/muxed_screen.mp4",
       "audioSrc": "asset://localhost/%2Fhome%2Fu%2FRecording_1%2Fmic_track.wav?t=17",
       "webcamSrc": "asset://localhost/%2Fhome%2Fu%2FRecording_1%2Fraw_webcam.mp4?t=17", "audioSrcKept": 3},
      null
    ]})");

  auto first = duplicate_project(root, source.string(), std::nullopt, testing::fixed_tools(2.5));
  ASSERT_TRUE(first) << first.error();
  auto second = duplicate_project(root, source.string(), std::nullopt, testing::fixed_tools(2.5));
  ASSERT_TRUE(second) << second.error();
  // Two duplicates made in quick succession must land in distinct folders.
  EXPECT_NE(first->session_dir, second->session_dir) << "two duplicates in one second get their own folders";

  const fs::path copy(first->session_dir);
  EXPECT_EQ(first->name, "Copy of Recording_1");
  // The duration comes from fixed_tools(2.5), not from the source document.
  EXPECT_EQ(first->duration_secs, 2.5);
  EXPECT_TRUE(first->thumbnail_path);
  // Only top-level files are copied, so the sub folder stays behind.
  EXPECT_FALSE(fs::exists(copy / "sub"));
  EXPECT_EQ(copy.parent_path(), root);

  auto doc = nlohmann::json::parse(read_text(copy / "project.tavletproj"));
  EXPECT_EQ(doc["id"], first->id) << "the answer and the document carry one id";
  EXPECT_EQ(doc["name"], "Copy of Recording_1");
  // createdAt is kept from the source, while id, name and paths are rewritten.
  EXPECT_EQ(doc["createdAt"], "2025-01-01T00:00:00.000Z");
  EXPECT_EQ(doc["sessionDir"], first->session_dir);
  EXPECT_EQ(doc["scenes"][0]["videoSrc"], first->session_dir + "/muxed_screen.mp4");
  EXPECT_EQ(doc["scenes"][0]["audioSrc"], first->session_dir + "/mic_track.wav");
  EXPECT_EQ(doc["scenes"][0]["webcamSrc"], first->session_dir + "/raw_webcam.mp4");
  // The null scene comes back as an object holding only sessionDir.
  EXPECT_EQ(doc["scenes"][1].dump(), nlohmann::json({{"sessionDir", first->session_dir}}).dump());
}

TEST_F(ProjectLibrary, DuplicateKeepsEmptySourcesEmpty) {
  // A session recorded without a webcam and without a sound file.
  const auto source = dir_ / "Tavlet" / "Recording_2";
  write_text(source / "raw_screen.mp4", "video");
  write_text(source / "project.tavletproj", R"({"scenes": [{"videoSrc": "/v/Recording_2/raw_screen.mp4",
    "audioSrc": "", "webcamSrc": ""}]})");
  // Empty audio and webcam sources must stay empty instead of being pointed at the copy's folder.
  auto copy = duplicate_project(dir_ / "Tavlet", source.string(), std::nullopt, testing::fixed_tools(1));
  ASSERT_TRUE(copy) << copy.error();
  const auto doc = nlohmann::json::parse(read_text(fs::path(copy->session_dir) / "project.tavletproj"));
  EXPECT_EQ(doc["scenes"][0]["videoSrc"], copy->session_dir + "/raw_screen.mp4");
  EXPECT_EQ(doc["scenes"][0]["audioSrc"], "") << "not the copy's folder";
  EXPECT_EQ(doc["scenes"][0]["webcamSrc"], "") << "not the copy's folder";
}

TEST_F(ProjectLibrary, DuplicateRefusesMissingOrFileSourceWithoutCreatingAnything) {
  const auto root = dir_ / "Tavlet";
  write_text(dir_ / "a_file", "x");
  auto missing = duplicate_project(root, (dir_ / "nope").string(), std::nullopt, testing::fixed_tools(1));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Source project directory does not exist");
  // A file as source is refused too, and neither refusal creates the root folder.
  auto file = duplicate_project(root, (dir_ / "a_file").string(), std::string("x"), testing::fixed_tools(1));
  ASSERT_FALSE(file);
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(ProjectLibrary, DeleteOnlyRemovesSessionFoldersOfTheProjectsFolder) {
  const auto root = dir_ / "Tavlet";
  write_text(root / "session" / "raw_screen.mp4", "v");
  write_text(dir_ / "outside" / "keep.txt", "keep");
  // A symlink inside the root pointing outside must be refused, not followed, so the outside
  // folder's file survives.
  fs::create_directory_symlink(dir_ / "outside", root / "link");
  write_text(root / "file.txt", "x");

  struct Case {
    fs::path path;
    const char* error_prefix;
  } refused[] = {
      {root, "Failed to delete project directory: "},
      {root / "link", "Failed to delete project directory: "},
      {dir_ / "outside", "Failed to delete project directory: "},
      {root / "session" / "..", "Failed to delete project directory: "},
      {root / "file.txt", "Directory does not exist"},
      {root / "missing", "Directory does not exist"},
  };
  // The root itself, a symlink, a folder outside the root and a path through .. all report a
  // delete failure. A plain file and a missing path report that no directory exists.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path.string());
    auto deleted = delete_project_session(root, c.path.string());
    ASSERT_FALSE(deleted);
    EXPECT_TRUE(deleted.error().starts_with(c.error_prefix)) << deleted.error();
  }
  EXPECT_TRUE(fs::exists(dir_ / "outside" / "keep.txt"));
  // A real session folder directly under the root is the one case that is deleted.
  ASSERT_TRUE(delete_project_session(root, (root / "session").string()));
  EXPECT_FALSE(fs::exists(root / "session"));
}

TEST_F(ProjectLibrary, RevealOfMissingPathFails) {
  // A path that does not exist is refused with its own message before anything is shown.
  auto revealed = reveal_project_in_explorer((dir_ / "missing").string());
  ASSERT_FALSE(revealed);
  EXPECT_EQ(revealed.error(), "Target path does not exist");
}

}  // namespace
}  // namespace tavlet::project
