// The export's background is the preview's canvas background: the looks
// file's layers, gradients mixed without premultiplying and padded at their
// ends, two-circle radial gradients, and the frame's part of the canvas.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compositor/background.h"
#include "compositor/css_colour.h"
#include "compositor/looks.h"

namespace tavlet::compositor {
namespace {

using Bytes = std::vector<uint8_t>;
const std::vector<std::string> kNoWallpapers;

// The canvas colour (red, green, blue) at a canvas point, over the cleared canvas.
std::array<float, 3> paint_at(std::string_view id, double x, double y, std::string_view solid = "",
                              std::optional<std::vector<std::string>> custom = std::nullopt) {
  float rgb[3] = {0, 0, 0};
  paint_layers(background_layers(id, solid, custom), x, y, rgb);
  return {rgb[0], rgb[1], rgb[2]};
}

void expect_rgb(std::array<float, 3> got, std::array<float, 3> want, float tolerance = 0.6f) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << "channel " << c;
}

TEST(CssColour, ReadsTheTextsTheCanvasReads) {
  const struct {
    const char* text;
    std::optional<Rgba> colour;
  } cases[] = {
      {"#0f172a", Rgba{15, 23, 42, 1}},
      // The click colour as documents write it, in either case, with or without an alpha pair.
      {"#F59E0B", Rgba{245, 158, 11, 1}},
      {"#f59e0b", Rgba{245, 158, 11, 1}},
      {"#f59e0b80", Rgba{245, 158, 11, 128 / 255.0f}},
      {"#f59e0bzz", std::nullopt},
      {"#FFF", Rgba{255, 255, 255, 1}},
      {"#10203080", Rgba{16, 32, 48, 128 / 255.0f}},
      {"rgba(56, 189, 248, 0.5)", Rgba{56, 189, 248, 128 / 255.0f}},  // alpha kept in 8 bits
      {"rgb(1,2,3)", Rgba{1, 2, 3, 1}},
      {" transparent ", Rgba{0, 0, 0, 0}},
      {"#12345", std::nullopt},
      {"rgba(1, 2)", std::nullopt},
      {"blue", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(parse_css_colour(k.text), k.colour);
  }
}

TEST(Background, LinearGradientsMixWithoutPremultiplying) {
  // "azure_waves": a fill, two blobs, then a linear gradient from (0, 0.4 H)
  // to (W, H), transparent to rgba(30, 27, 75, 0.85). Straight mixing of a
  // transparent stop dims the colour as it fades; at the end point the last
  // stop shows alone over what lies below.
  const auto end = paint_at("azure_waves", 1920, 1080);
  const auto below = [] {
    float rgb[3] = {0, 0, 0};
    auto layers = background_layers("azure_waves", "", std::nullopt);
    layers.pop_back();
    paint_layers(layers, 1920, 1080, rgb);
    return std::array<float, 3>{rgb[0], rgb[1], rgb[2]};
  }();
  const float a = 217 / 255.0f;
  expect_rgb(end, {below[0] * (1 - a) + 30 * a, below[1] * (1 - a) + 27 * a, below[2] * (1 - a) + 75 * a});
  // Halfway along the gradient the colour is (15, 13.5, 37.5) at alpha 0.425.
  const double t = 0.5;  // on the line from (0, 432) to (1920, 1080)
  const double x = 1920 * t, y = 432 + 648 * t;
  const auto mid = paint_at("azure_waves", x, y);
  float under[3] = {0, 0, 0};
  auto layers = background_layers("azure_waves", "", std::nullopt);
  layers.pop_back();
  paint_layers(layers, x, y, under);
  const float h = a / 2;
  expect_rgb(mid, {under[0] * (1 - h) + 15 * h, under[1] * (1 - h) + 13.5f * h, under[2] * (1 - h) + 37.5f * h});
}

TEST(Background, DiagonalsRunFromTheTopLeftToTheBottomRightCorner) {
  // "lilac": #fbcfe8, #c084fc at 0.5, #6366f1; the canvas centre is the middle stop.
  expect_rgb(paint_at("lilac", 960, 540), {0xc0, 0x84, 0xfc});
  expect_rgb(paint_at("lilac", 0, 0), {0xfb, 0xcf, 0xe8});
  expect_rgb(paint_at("lilac", 1920, 1080), {0x63, 0x66, 0xf1});
  // A point on the perpendicular through the centre has the same colour.
  expect_rgb(paint_at("lilac", 960 + 1080, 540 - 1920), {0xc0, 0x84, 0xfc});
}

TEST(Background, BlobsFadeFromTheirInnerCircleOutward) {
  // "carbon": about the centre, from radius 30 px to 0.8 W; padded inside the inner circle.
  expect_rgb(paint_at("carbon", 960, 540), {0x27, 0x27, 0x2a});
  expect_rgb(paint_at("carbon", 960 + 30, 540), {0x27, 0x27, 0x2a});
  const double mid = 30 + (1536 - 30) * 0.5;
  expect_rgb(paint_at("carbon", 960 + mid, 540), {0x18, 0x18, 0x1b});
}

TEST(Background, TwoCircleGradientsTakeTheLargestCircleThroughThePoint) {
  // "mesh" runs from the circle (480, 270, 30) to (960, 540, 1632): the
  // circles grow faster than they move, so a point on the first rim facing
  // away from the second centre lies on no later circle and takes the first
  // stop; the second circle's far rim takes the last.
  auto first_layer = background_layers("mesh", "", std::nullopt);
  first_layer.resize(1);
  auto paint = [&](double x, double y) {
    float rgb[3] = {0, 0, 0};
    paint_layers(first_layer, x, y, rgb);
    return std::array<float, 3>{rgb[0], rgb[1], rgb[2]};
  };
  const double ux = 480 / std::hypot(480.0, 270.0), uy = 270 / std::hypot(480.0, 270.0);
  expect_rgb(paint(480 - 30 * ux, 270 - 30 * uy), {0xf4, 0x3f, 0x5e});
  expect_rgb(paint(960 + 1632 * ux, 540 + 1632 * uy), {0x09, 0x09, 0x0b});
}

TEST(Background, IdsAreComparedExactlyAndUnknownOnesTakeTheFallback) {
  const auto fallback = paint_at("gradient", 700, 300);
  for (const char* id : {"Mesh", "mesh ", "", "nonsense", "custom"}) {
    SCOPED_TRACE(id);
    expect_rgb(paint_at(id, 700, 300), fallback, 0.0f);
  }
  // "custom" with colours is their diagonal; a colour the canvas cannot read leaves its stop out.
  expect_rgb(paint_at("custom", 0, 0, "", std::vector<std::string>{"#ff0000", "#0000ff"}), {255, 0, 0});
  expect_rgb(paint_at("custom", 0, 0, "", std::vector<std::string>{"nope", "#0000ff"}), {0, 0, 255});
  // "solid": its colour, the default when empty.
  expect_rgb(paint_at("solid", 5, 5, "#ff8000"), {255, 128, 0});
  expect_rgb(paint_at("solid", 5, 5, ""), {15, 23, 42});
}

TEST(Background, EveryIdPaintsAWholeOpaqueImageOfTheFramesPart) {
  const auto ids = background_ids();
  const std::set<std::string> unique(ids.begin(), ids.end());
  EXPECT_EQ(unique.size(), ids.size());
  EXPECT_EQ(ids.size(), 8u + 2 + 32 + 1);
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    const Bytes image = build_background_with_dirs(48, 27, {0, 27.0 / 1080}, id, "#123456", std::nullopt, kNoWallpapers);
    ASSERT_EQ(image.size(), 48u * 27 * 4);
    for (size_t i = 3; i < image.size(); i += 4) ASSERT_EQ(image[i], 255);
  }
  EXPECT_TRUE(build_background_with_dirs(0, 27, {}, "lilac", "", std::nullopt, kNoWallpapers).empty());
}

TEST(Background, AnUprightFrameShowsTheMiddleOfTheCanvasBackground) {
  // A 9:16 frame is 607.5 canvas pixels wide from x = 656.25; at 54 x 96 one output
  // pixel is 11.25 canvas pixels.
  const double s = 96.0 / 1080;
  const Bytes upright = build_background_with_dirs(54, 96, {656.25, s}, "lilac", "", std::nullopt, kNoWallpapers);
  const auto want = paint_at("lilac", 656.25 + 0.5 / s, 0.5 / s);
  EXPECT_NEAR(upright[2], want[0], 0.51);
  EXPECT_NEAR(upright[1], want[1], 0.51);
  EXPECT_NEAR(upright[0], want[2], 0.51);
}

}  // namespace
}  // namespace tavlet::compositor
