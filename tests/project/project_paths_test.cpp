/*
 * Table-driven checks of the path and stamp helpers: final_path_component, source_file_name,
 * parse_stamp_seconds and to_forward_slashes.
 */
#include <gtest/gtest.h>

#include "project/project_paths.h"

namespace tavlet::project {

// A trailing separator is ignored. A backslash separates in a drive-letter path but is part of a
// name in a POSIX path. "C:" and "/a/.." give an empty name.
TEST(ProjectPaths, FinalPathComponent) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"C:/a/b/", "b"},           {"C:\\Videos\\Tavlet\\Rec_1", "Rec_1"}, {"/home/u/Videos/Tavlet/x", "x"},
      {"", ""},                   {"C:", ""},                            {"/a/..", ""},
      {"plain", "plain"},         {"/home/u/Videos/Tavlet/Demo\\Take/", "Demo\\Take"},  // '\' is part of a name here
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE names the input of any case that fails.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(final_path_component(c.text), c.expected);
  }
}

// The last name is taken from a plain path or from an asset address, with percent escapes decoded
// and the ?query dropped.
TEST(ProjectPaths, SourceFileNameFromPathsAndAssetAddresses) {
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"C:/Videos/Tavlet/Recording_1/muxed_screen.mp4", "muxed_screen.mp4"},
      {"asset://localhost/%2Fhome%2Fu%2FVideos%2FTavlet%2FRec%201%2Fmic_track.wav?t=1741351509123", "mic_track.wav"},
      {"asset://localhost/home/u/My%20Rec/raw_webcam.mp4?t=5", "raw_webcam.mp4"},
      {"http://asset.localhost/C%3A%5CUsers%5Cme%5Cmuxed_screen.mp4", "muxed_screen.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(source_file_name(c.source), c.expected);
  }
}

// A Z stamp gives a fixed count of seconds, a space-separated stamp is accepted as local time, and
// a T stamp without Z is refused.
TEST(ProjectPaths, StampsOfBothFormsParseToInstants) {
  const auto utc = parse_stamp_seconds("2025-05-01T10:00:00.000Z");
  ASSERT_TRUE(utc);
  EXPECT_DOUBLE_EQ(*utc, 1746093600.0);
  EXPECT_TRUE(parse_stamp_seconds("2025-05-01 23:00:00"));
  EXPECT_FALSE(parse_stamp_seconds("yesterday"));
  EXPECT_FALSE(parse_stamp_seconds("2025-05-01T10:00:00"));
  EXPECT_EQ(to_forward_slashes("C:\\a\\b"), "C:/a/b");
}

}  // namespace tavlet::project
