/*
 * Tests saving and loading single project documents. save_project_data writes any text to an
 * absolute path ending in .tavletproj or .json in any case, creating folders and leaving no
 * temporary file. load_project_data accepts either a document path or a session folder. For a
 * folder, it prefers project.tavletproj over project.json. When the folder has neither document
 * but holds a recording video, it writes a default document from the probed length and reports it
 * as created.
 */
#include <gtest/gtest.h>

#include "project/project_document.h"
#include "project_fixture.h"

namespace tavlet::project {
namespace {
namespace fs = std::filesystem;

using testing::read_text;
using testing::TempDirTest;
using testing::write_text;

using ProjectDocument = TempDirTest;

TEST_F(ProjectDocument, SaveCreatesFoldersAndReplacesAtomically) {
  const std::string path = (dir_ / "new" / "deep" / "project.tavletproj").string();
  // Content is not checked: the save writes any text, here not even JSON.
  auto saved = save_project_data(path, "not json at all");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, path);
  EXPECT_EQ(read_text(path), "not json at all");
  ASSERT_TRUE(save_project_data(path, "{\"v\":2}"));
  EXPECT_EQ(read_text(path), "{\"v\":2}");
  // After the second save only the document remains in the folder, so replacing it leaves no
  // temporary file behind.
  for (const auto& e : fs::directory_iterator(dir_ / "new" / "deep")) EXPECT_EQ(e.path().filename(), "project.tavletproj");
}

TEST_F(ProjectDocument, ExtensionsAreComparedWithoutCase) {
  for (const char* name : {"Name.TAVLETPROJ", "name.JSON", "Mixed.TavletProj", "x.Json"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir_ / name).string();
    auto saved = save_project_data(path, "{\"v\":1}");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(read_text(path), "{\"v\":1}");
    auto loaded = load_project_data(path, testing::fixed_tools(1));
    ASSERT_TRUE(loaded) << loaded.error();
  }
}

TEST_F(ProjectDocument, SaveRefusesOtherTargets) {
  // Refused targets: a relative path, a wrong extension, an extension followed by more text, and a
  // name that merely ends in the letters with no dot before them.
  for (const std::string path : {std::string("relative/project.tavletproj"), (dir_ / "evil.sh").string(),
                                 (dir_ / "evil.TAVLETPROJ.sh").string(), (dir_ / "noextTAVLETPROJ").string()}) {
    SCOPED_TRACE(path);
    auto saved = save_project_data(path, "{}");
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("Failed to write project file: "));
  }
  // A plain file where a folder is needed makes creating the folders fail, reported with the same
  // prefix.
  write_text(dir_ / "blocker", "x");
  auto blocked = save_project_data((dir_ / "blocker" / "p.json").string(), "{}");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Failed to write project file: "));
}

TEST_F(ProjectDocument, LoadTable) {
  // Both documents exist in this folder and the .tavletproj one is picked. The expected dump shows
  // the keys sorted and 1.50 read back as 1.5.
  write_text(dir_ / "both" / "project.tavletproj", R"({"b":1.50,"a":[1,2]})");
  write_text(dir_ / "both" / "project.json", R"({"x":1})");
  write_text(dir_ / "legacy" / "project.json", R"({"x":1})");
  write_text(dir_ / "array.json", "[1,2]");
  write_text(dir_ / "bad.json", "{,}");
  // Both files must fail to load: the first as invalid JSON and the second as unreadable, per the
  // expected prefixes below.
  write_text(dir_ / "bom.json", "\xEF\xBB\xBF{}");
  write_text(dir_ / "latin1.json", "{\"n\":\"\xE9\"}");
  // A folder with neither a video nor a document.
  fs::create_directories(dir_ / "bare");

  struct Case {
    std::string path;
    std::string expected_path_suffix;  // empty when an error is expected
    std::string expected;              // data dump, or the error prefix
  } cases[] = {
      {(dir_ / "both").string(), "both/project.tavletproj", R"({"a":[1,2],"b":1.5})"},
      {(dir_ / "legacy").string(), "legacy/project.json", R"({"x":1})"},
      {(dir_ / "array.json").string(), "array.json", "[1,2]"},
      {(dir_ / "missing.json").string(), "", "Project file not found at '" + (dir_ / "missing.json").string() + "'"},
      {(dir_ / "bad.json").string(), "", "Invalid project JSON format: "},
      {(dir_ / "bom.json").string(), "", "Invalid project JSON format: "},
      {(dir_ / "latin1.json").string(), "", "Failed to read project file: "},
      {(dir_ / "bare").string(), "", "Directory contains no valid recording video (muxed_screen.mp4 or raw_screen.mp4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto loaded = load_project_data(c.path, testing::fixed_tools(1));
    if (c.expected_path_suffix.empty()) {
      ASSERT_FALSE(loaded);
      EXPECT_TRUE(loaded.error().starts_with(c.expected)) << loaded.error();
    } else {
      ASSERT_TRUE(loaded) << loaded.error();
      EXPECT_TRUE(loaded->path.ends_with(c.expected_path_suffix)) << loaded->path;
      // dump gives compact text, so the parsed data is compared by its serialised form.
      EXPECT_EQ(loaded->data.dump(), c.expected);
      EXPECT_FALSE(loaded->created) << "a document that was there is not the session's new default";
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "bare" / "project.tavletproj")) << "no document is written for a folder without video";
}

TEST_F(ProjectDocument, DefaultDocumentForBareSession) {
  write_text(dir_ / "session" / "raw_screen.mp4", "video bytes");
  // 12.3456 s becomes durationMs 12346.0: 12345.6 ms is rounded to a whole number and kept as a
  // floating value.
  auto loaded = load_project_data((dir_ / "session").string(), testing::fixed_tools(12.3456));
  ASSERT_TRUE(loaded) << loaded.error();
  const auto& doc = loaded->data;
  EXPECT_TRUE(loaded->path.ends_with("session/project.tavletproj"));
  EXPECT_EQ(doc["name"], "session");
  EXPECT_EQ(doc["scenes"][0]["durationMs"].dump(), "12346.0");
  EXPECT_EQ(doc["trimRange"].dump(), R"({"inTimeMs":0,"outTimeMs":12346.0})");
  EXPECT_TRUE(doc["scenes"][0]["videoSrc"].get<std::string>().ends_with("/session/raw_screen.mp4"));
  // No sound file exists here, yet the audio source names system_audio_track.wav inside the
  // session.
  EXPECT_TRUE(doc["scenes"][0]["audioSrc"].get<std::string>().ends_with("/session/system_audio_track.wav"));
  EXPECT_EQ(doc["canvasConfig"]["webcamPosition"].dump(), R"({"x":0.88,"y":0.85})");
  EXPECT_EQ(doc["audioConfig"].dump(), R"({"enhanceAudio":true,"noiseReduction":50,"volumeBoost":50})");

  const std::string written = read_text(dir_ / "session" / "project.tavletproj");
  // The written file is indented by two spaces with keys sorted, so audioConfig comes first and
  // version last.
  EXPECT_TRUE(written.starts_with("{\n  \"audioConfig\": {"));
  EXPECT_TRUE(written.ends_with("\"version\": \"1.0.0\"\n}"));
  EXPECT_NE(written.find("\"keyframes\": []"), std::string::npos);

  // The page learns that the session had no document (it then makes the click zooms); the next open reads the file.
  EXPECT_TRUE(loaded->created);
  EXPECT_EQ(to_json(*loaded)["created"], true);
  auto again = load_project_data((dir_ / "session").string(), testing::fixed_tools(12.3456));
  ASSERT_TRUE(again) << again.error();
  // The second load finds the file written by the first, so created is false.
  EXPECT_FALSE(again->created);
  EXPECT_EQ(to_json(*again)["created"], false);
}

TEST_F(ProjectDocument, DefaultDurationsWhenProbeFailsOrIsTiny) {
  struct Case {
    double probed;
    const char* duration_secs;
    const char* duration_ms;
  } cases[] = {{-1, "10.0", "10000.0"}, {0.0025, "0.0025", "3.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration_secs);
    // Each case starts from a fresh session folder.
    fs::remove_all(dir_ / "s");
    write_text(dir_ / "s" / "muxed_screen.mp4", "v");
    write_text(dir_ / "s" / "mic_track.wav", "a");
    auto loaded = create_default_project((dir_ / "s").string(), testing::fixed_tools(c.probed));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->data["durationSecs"].dump(), c.duration_secs);
    EXPECT_EQ(loaded->data["scenes"][0]["durationMs"].dump(), c.duration_ms);
    EXPECT_TRUE(loaded->data["scenes"][0]["audioSrc"].get<std::string>().ends_with("mic_track.wav"));
  }
}

}  // namespace
}  // namespace tavlet::project
