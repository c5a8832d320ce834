#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "compositor/background.h"
#include "compositor/background_presets.h"

namespace tavlet::compositor {
namespace {

using Bytes = std::vector<uint8_t>;
using Bgra = std::array<uint8_t, 4>;
const std::vector<std::string> kNoWallpaperDirs;

Bytes make(uint32_t w, uint32_t h, std::string_view type, std::string_view solid = "#0f172a",
           std::optional<std::vector<std::string>> custom = std::nullopt) {
  return build_background_with_dirs(w, h, type, solid, custom, kNoWallpaperDirs);
}

Bgra pixel(const Bytes& image, uint32_t width, uint32_t col, uint32_t row) {
  const size_t at = (size_t{row} * width + col) * 4;
  return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

Bgra stop_bgra(const GradientStop& s) { return {s.blue, s.green, s.red, 255}; }

struct PixelCase {
  std::string bg_type;
  uint32_t width, height, col, row;
  Bgra expected;
};

TEST(Background, GoldenPixels) {
  const PixelCase cases[] = {
      // t = 0.25 lies halfway between #fbcfe8 and #c084fc: 221.5 rounds to 222.
      {"lilac", 100, 10, 50, 0, {242, 170, 222, 255}},
      // The export's default name: the default radial gradient, divisor 1.
      {"gradient", 1, 1, 0, 0, {236, 100, 97, 255}},
      // Far beyond the radius of "aurora" the last stop is reached.
      {"aurora", 10, 100, 9, 99, {0x2a, 0x17, 0x0f, 255}},
      // "mesh" at its glow centre: the truncated midpoint of the base and #38bdf8.
      {"mesh", 100, 100, 75, 75, {209, 159, 48, 255}},
      {"solid", 3, 2, 2, 1, {0x2a, 0x17, 0x0f, 255}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.bg_type);
    const Bytes image = make(c.width, c.height, c.bg_type);
    ASSERT_EQ(image.size(), size_t{c.width} * c.height * 4);
    EXPECT_EQ(pixel(image, c.width, c.col, c.row), c.expected);
  }
}

TEST(Background, EveryNameFillsTheWholeCanvasOpaque) {
  for (std::string_view name : background_preset_names()) {
    SCOPED_TRACE(name);
    const Bytes image = make(37, 21, name);
    ASSERT_EQ(image.size(), 37u * 21 * 4);
    for (size_t i = 3; i < image.size(); i += 4) ASSERT_EQ(image[i], 255);
    EXPECT_TRUE(make(0, 21, name).empty());
    EXPECT_TRUE(make(37, 0, name).empty());
  }
}

TEST(Background, DiagonalPresetsStartAtTheirFirstStopAndApproachTheLast) {
  std::vector<GradientPreset> diagonals;
  for (const auto& w : wallpaper_presets()) diagonals.push_back(w.fallback);
  for (const auto& g : gradient_presets())
    if (g.kind == GradientKind::Diagonal) diagonals.push_back(g);
  ASSERT_EQ(diagonals.size(), 8u + 27u);
  for (const GradientPreset& g : diagonals) {
    SCOPED_TRACE(g.name);
    const Bytes image = make(384, 216, g.name);
    EXPECT_EQ(pixel(image, 384, 0, 0), stop_bgra(g.stops[0]));
    const Bgra last = stop_bgra(g.stops[g.stop_count - 1]);
    const Bgra corner = pixel(image, 384, 383, 215);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(corner[ch], last[ch], 4);
  }
}

TEST(Background, SolidColourAndItsFallback) {
  const Bytes orange = make(4, 3, "solid", "#ff8000");
  for (size_t i = 0; i < orange.size(); i += 4)
    ASSERT_EQ(pixel(orange, 4, (i / 4) % 4, (i / 4) / 4), (Bgra{0, 128, 255, 255}));
  EXPECT_EQ(make(4, 3, "solid", "#ff80"), make(4, 3, "solid", "#0f172a"));
}

TEST(Background, CustomGradientUsesTheFirstTwoColours) {
  using Colours = std::vector<std::string>;
  const Bytes fallback = make(40, 20, "custom");
  EXPECT_EQ(pixel(fallback, 40, 0, 0), (Bgra{0xf8, 0xbd, 0x38, 255}));
  EXPECT_EQ(make(40, 20, "custom", "", Colours{"#ff0000"}), fallback);
  EXPECT_EQ(make(40, 20, "custom", "", Colours{}), fallback);

  const Bytes two = make(40, 20, "custom", "", Colours{"#ff0000", "#0000ff"});
  EXPECT_EQ(pixel(two, 40, 0, 0), (Bgra{0, 0, 255, 255}));
  EXPECT_EQ(make(40, 20, "custom", "", Colours{"#ff0000", "#0000ff", "#00ff00"}), two);
  // t = 0.5 at the canvas's middle: an even mix, 127.5 rounded away from zero.
  EXPECT_EQ(pixel(two, 40, 20, 10), (Bgra{128, 0, 128, 255}));
}

TEST(Background, NamesMatchExactly) {
  const Bytes fallback = make(30, 20, "gradient");
  for (std::string_view name : {"Mesh", "MESH", "mesh ", "", "lilac\n", "silk"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(make(30, 20, name), fallback);
  }
  EXPECT_NE(make(30, 20, "mesh"), fallback);
}

TEST(Background, WallpaperNameWithoutPictureDrawsItsFallbackGradient) {
  const Bytes image = make(50, 30, "silk_amber");
  EXPECT_EQ(pixel(image, 50, 0, 0), (Bgra{0xaa, 0xd7, 0xfe, 255}));
}

}  // namespace
}  // namespace tavlet::compositor
