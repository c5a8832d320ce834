// get_video_duration_cmd answers ffprobe's container duration or its error text.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "served_test_util.h"

namespace tavlet::served_test {
namespace {

// A 1.5 s clip at 10 fps is encoded first; the answer is parsed as a JSON number and compared
// within 0.05 s.
TEST(GetVideoDuration, GeneratedClipAndMissingFile) {
  TempFolder dir;
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1.5", "-c:v", "libx264", dir.file("clip.mp4")});
  auto state = session_only_state();
  const auto clip = call(state, "get_video_duration_cmd", nlohmann::json{{"videoPath", dir.file("clip.mp4")}}.dump());
  ASSERT_TRUE(clip.ok) << clip.text;
  EXPECT_NEAR(nlohmann::json::parse(clip.text).get<double>(), 1.5, 0.05);

  // A path with no file behind it gives this fixed error text instead of a number.
  const auto missing = call(state, "get_video_duration_cmd", nlohmann::json{{"videoPath", dir.file("none.mp4")}}.dump());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "Failed to parse duration");
}

}  // namespace
}  // namespace tavlet::served_test
