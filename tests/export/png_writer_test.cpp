#include "export/png_writer.h"

#include <gtest/gtest.h>

// The decoder comes from the stb library the test binary links.
#include <stb/stb_image.h>

namespace tavlet::exporter {
namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

TEST(PngWriter, ChunkBytes) {
  std::vector<uint8_t> buf;
  write_png_chunk(buf, "IEND", {});
  EXPECT_EQ(buf, bytes({0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82}));

  // Appending leaves earlier bytes alone.
  std::vector<uint8_t> ihdr_buf = {1, 2, 3};
  write_png_chunk(ihdr_buf, "IHDR", bytes({0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}));
  EXPECT_EQ(ihdr_buf, bytes({1, 2, 3, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
                             0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                             0x00, 0x1F, 0x15, 0xC4, 0x89}));
}

// Decoding with an independent reader checks the zlib framing, the stored
// blocks (several of them for a big image) and the Adler-32.
TEST(PngWriter, ImagesDecodeToTheirPixels) {
  for (uint32_t side : {1u, 3u, 200u}) {
    SCOPED_TRACE(side);
    std::vector<uint8_t> lines;
    for (uint32_t j = 0; j < side; ++j) {
      lines.push_back(0);
      for (uint32_t i = 0; i < side; ++i)
        lines.insert(lines.end(), {uint8_t(i), uint8_t(j), uint8_t(i ^ j), uint8_t(255 - i)});
    }
    auto png = encode_rgba_png(side, side, lines);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, int(side));
    EXPECT_EQ(h, int(side));
    const uint32_t i = side - 1, j = side / 2;
    const unsigned char* p = px + (j * side + i) * 4;
    EXPECT_EQ(p[0], uint8_t(i));
    EXPECT_EQ(p[1], uint8_t(j));
    EXPECT_EQ(p[2], uint8_t(i ^ j));
    EXPECT_EQ(p[3], uint8_t(255 - i));
    stbi_image_free(px);
  }
}

TEST(PngWriter, UnwritablePathReportsFalse) {
  std::vector<uint8_t> line = {0, 1, 2, 3, 4};
  EXPECT_FALSE(write_rgba_png("/nonexistent-dir/x.png", 1, 1, line));
}

}  // namespace
}  // namespace tavlet::exporter
