/*
 * Checks the JSON payloads reported while an export runs and when it finishes, and the
 * low-disk-space warning with the free-space probe it relies on.
 */
#include "export/export_progress.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavlet::exporter {
namespace {

TEST(ExportProgress, Payloads) {
  struct Case { uint64_t current, total; double elapsed; const char* json; };
  // Worked case for the first row: 3 frames in 1.5 s gives 2.0 fps, and (100 - 3) / 2 = 48.5 s
  // rounds to an ETA of 49. The percent stays at 99 even when every frame is done or the count
  // overshoots the total. A zero total gives 0 percent and no ETA.
  const Case cases[] = {
      {3, 100, 1.5,
       R"({"progressPercent":3,"currentFrame":3,"totalFrames":100,"renderFps":2.0,"etaSecs":49})"},
      {5, 0, 1.0,
       R"({"progressPercent":0,"currentFrame":5,"totalFrames":0,"renderFps":5.0,"etaSecs":0})"},
      {100, 100, 10.0,
       R"({"progressPercent":99,"currentFrame":100,"totalFrames":100,"renderFps":10.0,"etaSecs":0})"},
      {0, 100, 0.0,
       R"({"progressPercent":0,"currentFrame":0,"totalFrames":100,"renderFps":0.0,"etaSecs":0})"},
      {120, 100, 2.0,
       R"({"progressPercent":99,"currentFrame":120,"totalFrames":100,"renderFps":60.0,"etaSecs":0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(progress_payload(c.current, c.total, c.elapsed).dump(), c.json);
  }
  EXPECT_EQ(finished_payload("/v/out.mp4").dump(), R"({"outputPath":"/v/out.mp4"})");
}

TEST(ExportProgress, FreeSpaceLimit) {
  const uint64_t mib = 1'048'576;
  EXPECT_EQ(low_space_message(400 * mib),
            "Low disk space: only 400 MB available on destination drive. At least 500 MB is "
            "required for export.");
  // One byte short of 500 MiB still warns, so the limit is counted in bytes, not in whole
  // megabytes.
  EXPECT_TRUE(low_space_message(499 * mib + mib - 1));
  EXPECT_FALSE(low_space_message(500 * mib));
  // When the free space could not be measured, no warning is produced rather than a false alarm.
  EXPECT_FALSE(low_space_message(std::nullopt));
  // A file that does not exist yet is measured on its folder's volume.
  const auto tmp = std::filesystem::temp_directory_path();
  EXPECT_EQ(free_disk_bytes((tmp / "not_yet.mp4").string()).has_value(),
            free_disk_bytes(tmp.string()).has_value());
  // The temp directory itself must be measurable, so the comparison above cannot pass only because
  // both sides failed.
  EXPECT_TRUE(free_disk_bytes(tmp.string()));
}

}  // namespace
}  // namespace tavlet::exporter
