// Session file paths, the RFC 3339 time stamp and the capture manifest.
#include "capture/session_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "capture_test_support.h"

namespace tavlet::capture {
namespace {

// 2026-01-05T09:30:12 UTC in seconds since the epoch.
constexpr int64_t kWholeSecondNs = 1'767'605'412LL * 1'000'000'000LL;

// Each case adds a sub-second offset to one whole second; the fraction is written with 0, 3, 6 or
// 9 digits, the fewest of those that hold the nanoseconds exactly, so 250'000'000 ns gives ".250"
// while 123'456'700 ns needs all nine.
TEST(SessionFiles, Rfc3339UsesTheFewestExactFractionDigits) {
  struct Case {
    int64_t after_ns;
    const char* expected;
  };
  const Case cases[] = {
      {0, "2026-01-05T09:30:12+00:00"},
      {250'000'000, "2026-01-05T09:30:12.250+00:00"},
      {123'456'000, "2026-01-05T09:30:12.123456+00:00"},
      {123'456'700, "2026-01-05T09:30:12.123456700+00:00"},
      {1, "2026-01-05T09:30:12.000000001+00:00"},
      {999'999'999, "2026-01-05T09:30:12.999999999+00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(format_rfc3339_utc(kWholeSecondNs + c.after_ns), c.expected);
  }
  // The epoch and a leap day check the date arithmetic on its own, with no fraction.
  EXPECT_EQ(format_rfc3339_utc(0), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(format_rfc3339_utc(951'782'400LL * 1'000'000'000LL), "2000-02-29T00:00:00+00:00");
}

TEST(SessionFiles, PathsUseForwardSlashes) {
  // Backslashes in the folder come back as forward slashes, and the file name is joined with one
  // more forward slash.
  EXPECT_EQ(session_file_path("C:\\Videos\\Tavlet\\Rec_1", kManifestFile), "C:/Videos/Tavlet/Rec_1/capture_manifest.json");
  EXPECT_EQ(session_file_path("/home/u/Videos/Tavlet/Rec_1", kRawScreenFile), "/home/u/Videos/Tavlet/Rec_1/raw_screen.mp4");
}

TEST(SessionFiles, FreshManifestIsCompactWithSortedKeys) {
  // The expected text has no spaces and its keys in alphabetical order; raw_video is
  // raw_screen.mp4 even though no argument names it.
  EXPECT_EQ(capture_manifest_text("display_0", 60, "2026-01-05T09:30:12.345678900+00:00"),
            R"({"created_at":"2026-01-05T09:30:12.345678900+00:00","fps":60,"raw_video":"raw_screen.mp4","source_id":"display_0"})");
  // A quote and a backslash in the source id come out as JSON escapes.
  EXPECT_EQ(capture_manifest_text("a\"b\\c", 30, "t"),
            R"({"created_at":"t","fps":30,"raw_video":"raw_screen.mp4","source_id":"a\"b\\c"})");
}

TEST(SessionFiles, WebcamDelayUpdateTable) {
  struct Case {
    const char* before;
    std::optional<std::string> after;  // nothing: the file stays as it is
  };
  // Other keys keep their values, and the delay is inserted in sorted position or overwrites an
  // old value (9 becomes 250). "null" counts as an empty object, while unparsable, empty, array,
  // number and string inputs give nullopt.
  const Case cases[] = {
      {R"({"created_at":"t","fps":60,"raw_video":"raw_screen.mp4","source_id":"display_0"})",
       R"({"created_at":"t","fps":60,"raw_video":"raw_screen.mp4","source_id":"display_0","webcam_delay_ms":250})"},
      {R"({"fps":60,"webcam_delay_ms":9,"zz":1})", R"({"fps":60,"webcam_delay_ms":250,"zz":1})"},
      {R"({"source_id":"x","extra":true})", R"({"extra":true,"source_id":"x","webcam_delay_ms":250})"},
      {"null", R"({"webcam_delay_ms":250})"},
      {"{not json", std::nullopt},
      {"", std::nullopt},
      {"[1,2]", std::nullopt},
      {"42", std::nullopt},
      {R"("text")", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(manifest_with_webcam_delay(c.before, 250), c.after);
  }
}

TEST(SessionFiles, ManifestFilesAreWrittenAndUpdated) {
  TempDir dir;
  write_capture_manifest(dir.path(), "display_1", 20);
  std::string text = read_text(dir.path() + "/capture_manifest.json");
  // Only the two ends are compared because created_at holds the time of the write.
  EXPECT_TRUE(text.starts_with(R"({"created_at":")")) << text;
  EXPECT_TRUE(text.ends_with(R"(+00:00","fps":20,"raw_video":"raw_screen.mp4","source_id":"display_1"})")) << text;

  add_webcam_delay_to_manifest(dir.path(), 1234);
  EXPECT_TRUE(read_text(dir.path() + "/capture_manifest.json").ends_with(R"("source_id":"display_1","webcam_delay_ms":1234})"));

  // A second preparation rewrites the manifest from scratch.
  write_capture_manifest(dir.path(), "display_0", 60);
  // The delay key is gone after the second write, so writing a manifest never merges with the file
  // already there.
  EXPECT_EQ(read_text(dir.path() + "/capture_manifest.json").find("webcam_delay_ms"), std::string::npos);
}

TEST(SessionFiles, EveryManifestWriteReplacesTheFileWhole) {
  // A link planted under the manifest's name: each write replaces the link
  // (a new file renamed over it) and never writes through it.
  TempDir dir, elsewhere;
  const std::string victim = elsewhere.path() + "/victim.txt";
  const std::string manifest = dir.path() + "/capture_manifest.json";
  // Each writer is run in turn against a freshly planted link.
  for (const char* step : {"create", "webcam delay"}) {
    SCOPED_TRACE(step);
    write_text(victim, R"({"keep":true})");
    // The manifest from the previous step is removed first, since create_symlink fails when the
    // name already exists.
    std::filesystem::remove(manifest);
    std::filesystem::create_symlink(victim, manifest);
    if (std::string_view(step) == "create") {
      write_capture_manifest(dir.path(), "display_0", 30);
    } else {
      add_webcam_delay_to_manifest(dir.path(), 40);
    }
    EXPECT_EQ(read_text(victim), R"({"keep":true})");
    EXPECT_FALSE(std::filesystem::is_symlink(manifest));
  }
  // The update read the linked file's content through the link before replacing it, so the result
  // is the victim's keys plus the delay.
  EXPECT_EQ(read_text(manifest), R"({"keep":true,"webcam_delay_ms":40})");
}

TEST(SessionFiles, UnparsableOrMissingManifestIsLeftAlone) {
  TempDir dir;
  const std::string path = dir.path() + "/capture_manifest.json";
  write_text(path, "{\"fps\":60,");
  add_webcam_delay_to_manifest(dir.path(), 5);
  // The truncated JSON is left byte for byte as it was.
  EXPECT_EQ(read_text(path), "{\"fps\":60,");

  TempDir empty;
  add_webcam_delay_to_manifest(empty.path(), 5);
  // When no manifest exists, the update does not create one.
  EXPECT_FALSE(std::filesystem::exists(empty.path() + "/capture_manifest.json"));
  // A folder that cannot hold the file: nothing happens, nothing throws.
  write_capture_manifest(empty.path() + "/missing/deeper", "display_0", 30);
}

}  // namespace
}  // namespace tavlet::capture
