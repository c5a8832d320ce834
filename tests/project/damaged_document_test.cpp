/*
 * Tests recovery of a session whose project document cannot be parsed. open_recording_afresh keeps
 * the damaged bytes as a sibling copy, leaves the document itself untouched, and returns the
 * session's default document; keep_damaged_copy alone only picks the copy's name. Each test writes
 * a small session into the fixture's temporary folder, with fixed_tools supplying the probed video
 * length. It then checks both the returned value and the files left on disk.
 */
#include <gtest/gtest.h>

#include "project/damaged_document.h"
#include "project_fixture.h"

namespace tavlet::project {
namespace {
namespace fs = std::filesystem;

using testing::read_text;
using testing::TempDirTest;
using testing::write_text;

using DamagedDocument = TempDirTest;

// A document cut off in the middle of a key, so it cannot be parsed; the tests compare file
// contents against it byte for byte to show that nothing was rewritten.
constexpr const char* kTruncated = "{\n  \"version\": \"1.0.0\",\n  \"name\": \"Demo\",\n  \"scen";

// Sorted names of a folder's direct entries, so checks can compare listings whatever order the
// directory iterator yields.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DamagedDocument, OpensTheRecordingAfreshAndKeepsTheDocumentAsItIs) {
  const fs::path session = dir_ / "Demo";
  write_text(session / "muxed_screen.mp4", "video");
  write_text(session / "mic_track.wav", "wav");
  write_text(session / "project.tavletproj", kTruncated);

  // fixed_tools(12.5) makes the probed length 12.5 s, which appears below as durationMs 12500.
  auto recovered = open_recording_afresh((session / "project.tavletproj").string(), testing::fixed_tools(12.5));
  ASSERT_TRUE(recovered) << recovered.error();
  // The damaged document must keep its truncated bytes, because recovery only reads and copies it.
  EXPECT_EQ(read_text(session / "project.tavletproj"), kTruncated);
  const fs::path copy(recovered->damaged_copy);
  EXPECT_EQ(copy.parent_path(), session);
  // The copy sits beside the document under a name starting with project.damaged- and keeps the
  // document's own extension.
  EXPECT_TRUE(copy.filename().string().starts_with("project.damaged-")) << copy;
  EXPECT_EQ(copy.extension(), ".tavletproj");
  EXPECT_EQ(read_text(copy), kTruncated);

  // The session's default document, to be written where the damaged one is.
  EXPECT_EQ(recovered->project.path, (session / "project.tavletproj").string());
  // created is true because the returned document is the fresh default, not the one on disk.
  EXPECT_TRUE(recovered->project.created);
  const auto& data = recovered->project.data;
  EXPECT_EQ(data["name"], "Demo");
  // With both muxed_screen.mp4 and mic_track.wav present, the default scene names these files by
  // full path.
  EXPECT_EQ(data["scenes"][0]["videoSrc"], (session / "muxed_screen.mp4").string());
  EXPECT_EQ(data["scenes"][0]["audioSrc"], (session / "mic_track.wav").string());
  EXPECT_EQ(data["scenes"][0]["durationMs"], 12500);
  EXPECT_EQ(data["keyframes"].size(), 0u);
  EXPECT_EQ(data["cuts"].size(), 0u);
  // to_json carries the copy's path under damagedCopy together with the created flag.
  const auto answer = to_json(*recovered);
  EXPECT_EQ(answer["damagedCopy"], recovered->damaged_copy);
  EXPECT_EQ(answer["created"], true);
}

TEST_F(DamagedDocument, OpeningAgainKeepsOneCopyOfTheSameBytes) {
  const fs::path session = dir_ / "Demo";
  write_text(session / "raw_screen.mp4", "video");
  write_text(session / "project.json", kTruncated);
  // A copy of other bytes under the pattern (an earlier damage) is left alone.
  write_text(session / "project.damaged-20200101-000000.json", "{");

  // Opening twice must not pile up copies: the second call finds a copy with the same bytes and
  // returns that copy's path.
  auto first = open_recording_afresh((session / "project.json").string(), testing::fixed_tools(1));
  ASSERT_TRUE(first) << first.error();
  auto second = open_recording_afresh((session / "project.json").string(), testing::fixed_tools(1));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(first->damaged_copy, second->damaged_copy);
  // Four entries are expected: the video, the document, the earlier copy of other bytes, and the
  // single copy made here.
  EXPECT_EQ(names_in(session).size(), 4u);
  EXPECT_EQ(read_text(session / "project.damaged-20200101-000000.json"), "{");
  // Only raw_screen.mp4 exists in this session, so the default scene takes it as its video.
  EXPECT_EQ(second->project.data["scenes"][0]["videoSrc"], (session / "raw_screen.mp4").string());
}

TEST_F(DamagedDocument, NeverWritesOverAFileOfTheCopysName) {
  const fs::path document = dir_ / "project.tavletproj";
  write_text(document, kTruncated);
  // A file of the copy's name with other bytes stays as it is; the copy takes the next free name.
  auto copy = keep_damaged_copy(document);
  ASSERT_TRUE(copy) << copy.error();
  // Overwriting the first copy with other bytes makes its name belong to a different file, so the
  // next call must choose a new name rather than reuse that file.
  write_text(*copy, "someone else's");
  auto again = keep_damaged_copy(document);
  ASSERT_TRUE(again) << again.error();
  EXPECT_NE(*again, *copy);
  EXPECT_EQ(read_text(*copy), "someone else's");
  EXPECT_EQ(read_text(*again), kTruncated);
}

TEST_F(DamagedDocument, RefusalsTable) {
  // This document has no recording beside it, so it cannot be opened afresh.
  write_text(dir_ / "bare" / "project.tavletproj", kTruncated);
  write_text(dir_ / "s" / "muxed_screen.mp4", "video");
  // notes.txt holds damaged text but lacks a document extension, and folder.json is a directory
  // with one; both are refused as not being documents, as are a missing file and a relative path.
  write_text(dir_ / "s" / "notes.txt", kTruncated);
  fs::create_directories(dir_ / "s" / "folder.json");
  const struct {
    std::string path;
    std::string error_start;
  } cases[] = {
      {(dir_ / "bare" / "project.tavletproj").string(), "The project's folder holds no recording"},
      {(dir_ / "s" / "notes.txt").string(), "Not a project document"},
      {(dir_ / "s" / "folder.json").string(), "Not a project document"},
      {(dir_ / "s" / "missing.tavletproj").string(), "Not a project document"},
      {"s/project.tavletproj", "Not a project document"},
  };
  // Each refusal is checked only by the start of its message, so the rest may carry detail such as
  // the path.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto recovered = open_recording_afresh(c.path, testing::fixed_tools(1));
    ASSERT_FALSE(recovered);
    EXPECT_TRUE(recovered.error().starts_with(c.error_start)) << recovered.error();
  }
  // Nothing was copied anywhere.
  EXPECT_EQ(names_in(dir_ / "bare"), std::vector<std::string>{"project.tavletproj"});
  EXPECT_EQ(names_in(dir_ / "s"), (std::vector<std::string>{"folder.json", "muxed_screen.mp4", "notes.txt"}));
}

}  // namespace
}  // namespace tavlet::project
