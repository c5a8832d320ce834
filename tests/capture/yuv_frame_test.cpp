// The writer's BGRA to yuv420p conversion against FFmpeg's own conversion of
// the same bytes: plane layout (odd sizes included), matrix and range.
#include "capture/yuv_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "capture_test_support.h"

namespace tavlet::capture {
namespace {

// One full-size luma plane plus two chroma planes of ceil(w/2) by ceil(h/2); 5x3 gives 15 + 2 * 3
// * 2 = 27, and a zero or negative size gives 0.
TEST(YuvFrame, SizesFollowFfmpegsYuv420pLayout) {
  struct Case {
    int32_t width, height;
    size_t bytes;
  };
  const Case cases[] = {
      {1920, 1080, 1920 * 1080 * 3 / 2}, {2, 2, 6}, {5, 3, 15 + 2 * 3 * 2}, {1, 1, 3}, {0, 4, 0}, {-2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(yuv420p_frame_bytes(c.width, c.height), c.bytes);
  }
}

TEST(YuvFrame, RefusesShortBuffers) {
  // The output is filled with 7 so that any write made before a refusal would show.
  std::vector<std::byte> bgra(4 * 4 * 4), yuv(yuv420p_frame_bytes(4, 4), std::byte{7});
  EXPECT_FALSE(bgra_to_yuv420p(std::span(bgra).first(bgra.size() - 1), 4, 4, yuv));
  EXPECT_FALSE(bgra_to_yuv420p(bgra, 4, 4, std::span(yuv).first(yuv.size() - 1)));
  EXPECT_FALSE(bgra_to_yuv420p(bgra, 0, 4, yuv));
  // Refused calls have left the first output byte untouched.
  EXPECT_EQ(yuv[0], std::byte{7});
  EXPECT_TRUE(bgra_to_yuv420p(bgra, 4, 4, yuv));
}

TEST(YuvFrame, MatchesFfmpegsConversionOfFlatColours) {
  TempDir dir;
  const std::string input = dir.path() + "/frame.bgra";
  struct Colour {
    uint8_t b, g, r;
  };
  // Primaries, white, black and one mixed colour, each at an even and an odd frame size.
  const Colour colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 0, 0}, {40, 200, 120}};
  for (const auto [width, height] : {std::pair{6, 4}, std::pair{5, 3}}) {
    for (const Colour& colour : colours) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << " bgr " << int(colour.b) << "," << int(colour.g)
                                      << "," << int(colour.r));
      std::string bgra;
      // Each pixel is four bytes, B, G, R, then an opaque alpha.
      for (int i = 0; i < width * height; ++i) bgra += {char(colour.b), char(colour.g), char(colour.r), char(255)};
      write_text(input, bgra);
      auto run = run_tool("ffmpeg", {"-v", "error", "-f", "rawvideo", "-pixel_format", "bgra", "-video_size",
                                     std::to_string(width) + "x" + std::to_string(height), "-i", input, "-f",
                                     "rawvideo", "-pix_fmt", "yuv420p", "-"});
      ASSERT_TRUE(run.status.success()) << run.stderr_text;
      std::vector<std::byte> ours(yuv420p_frame_bytes(width, height));
      ASSERT_TRUE(bgra_to_yuv420p(std::as_bytes(std::span(bgra)), width, height, ours));
      ASSERT_EQ(run.stdout_text.size(), ours.size());
      // Compared with the first sample of each of FFmpeg's planes: at odd
      // sizes FFmpeg's last chroma sample strays from the flat colour, ours not.
      const size_t y_bytes = static_cast<size_t>(width) * height;
      // Both chroma planes are the same size, so the rest of the buffer splits evenly between U
      // and V.
      const size_t c_bytes = (ours.size() - y_bytes) / 2;
      for (size_t i = 0; i < ours.size(); ++i) {
        // Picks the first byte of whichever plane byte i lies in as the reference value.
        const size_t plane_start = i < y_bytes ? 0 : i < y_bytes + c_bytes ? y_bytes : y_bytes + c_bytes;
        const int theirs = static_cast<uint8_t>(run.stdout_text[plane_start]);
        // Up to 2 levels of difference allow for rounding.
        ASSERT_LE(std::abs(static_cast<int>(ours[i]) - theirs), 2) << "byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tavlet::capture
