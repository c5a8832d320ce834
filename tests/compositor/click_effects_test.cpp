#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "compositor/click_effects.h"

namespace tavlet::compositor {
namespace {

using Bytes = std::vector<uint8_t>;
using Bgra = std::array<uint8_t, 4>;

// A black, transparent 200 x 101 frame; source of the same size, camera
// centred, scale 1, so a click at (0.2, 0.5) is centred at (40, 50.5).
constexpr uint32_t kW = 200, kH = 101;

struct Scene {
  std::vector<ClickPoint> clicks = {{1000, 0.2f, 0.5f}};
  ClickEffectSettings fx;
  float scale = 1;
  Bytes frame = Bytes(size_t{kW} * kH * 4, 0);

  Bytes draw(double t) {
    draw_click_effects(clicks, t, kW / 2.0f, kH / 2.0f, scale, kW, kH, kW, kH, fx, frame);
    return frame;
  }
  Bgra at(uint32_t x, uint32_t y = 50) const {
    const size_t i = (size_t{y} * kW + x) * 4;
    return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
  }
};

constexpr Bgra kUntouched{0, 0, 0, 0};
constexpr Bgra kAmber{11, 158, 245, 255};

struct GoldenCase {
  ClickEffectStyle style;
  double t;
  uint32_t column;  // on the click's row
  Bgra expected;
};

TEST(ClickEffects, GoldenPixelsPerStyleAndTime) {
  const GoldenCase cases[] = {
      // Just born: radius 8, full strength.
      {ClickEffectStyle::Ring, 1000, 47, kAmber},
      {ClickEffectStyle::Ring, 1000, 51, {2, 35, 55, 255}},  // the faint outer fringe
      {ClickEffectStyle::Ring, 1000, 53, kUntouched},
      {ClickEffectStyle::Ring, 1000, 39, kUntouched},
      // Halfway: radius 55.25, strength 176.25.
      {ClickEffectStyle::Ring, 1240, 95, {8, 124, 193, 255}},
      {ClickEffectStyle::Ring, 1240, 47, kUntouched},
      {ClickEffectStyle::Ripple, 1000, 39, {4, 70, 108, 255}},  // the fading fill
      {ClickEffectStyle::SoftCircle, 1000, 39, {10, 144, 223, 255}},
      {ClickEffectStyle::Neon, 1000, 44, {7, 112, 174, 255}},  // the inner ring at 0.55 R
      // Dead at the end of its life time, not yet born before it.
      {ClickEffectStyle::Ring, 1480, 95, kUntouched},
      {ClickEffectStyle::Ring, 999, 47, kUntouched},
  };
  for (const GoldenCase& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.style) << " t=" << k.t << " x=" << k.column);
    Scene scene;
    scene.fx.style = k.style;
    scene.draw(k.t);
    EXPECT_EQ(scene.at(k.column), k.expected);
  }
}

TEST(ClickEffects, RingRadiusGrowsOverLifetime) {
  // Radius ((1 - (1 - p)^3) x 54 + 8): 8 at p 0, 55.25 at p 0.5, 62 just before 1.
  const struct {
    double t;
    uint32_t peak_column;
  } cases[] = {{1000, 47}, {1120, 79}, {1240, 95}, {1470, 40 + 62}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.t);
    Scene scene;
    scene.fx.style = ClickEffectStyle::Ring;
    scene.draw(k.t);
    uint32_t brightest = 41;
    for (uint32_t x = 41; x < kW; ++x)
      if (scene.at(x)[2] > scene.at(brightest)[2]) brightest = x;
    EXPECT_NEAR(double(brightest), double(k.peak_column), 1.0);
  }
}

TEST(ClickEffects, StrengthFromTheColourAlpha) {
  Scene none;
  none.fx.color = pack_colour(245, 158, 11, 0);
  EXPECT_EQ(none.draw(1000), Bytes(none.frame.size(), 0));

  Scene faint;
  faint.fx.color = pack_colour(245, 158, 11, 2);
  faint.fx.style = ClickEffectStyle::Ring;
  faint.draw(1240);  // strength 1.5: drawn, though too faint to change black
  EXPECT_EQ(faint.at(95)[3], 255);
  Scene fading = faint;
  fading.frame.assign(fading.frame.size(), 0);
  EXPECT_EQ(fading.draw(1432), Bytes(fading.frame.size(), 0));  // p 0.9: strength below 0.5
}

TEST(ClickEffects, DisabledEmptyOrTimelessDrawNothing) {
  const Bytes blank(size_t{kW} * kH * 4, 0);
  Scene disabled;
  disabled.fx.enabled = false;
  EXPECT_EQ(disabled.draw(1000), blank);
  Scene empty;
  empty.clicks.clear();
  EXPECT_EQ(empty.draw(1000), blank);
  for (float duration : {0.0f, -5.0f}) {
    Scene timeless;
    timeless.fx.duration_ms = duration;
    EXPECT_EQ(timeless.draw(1000), blank);
  }
}

TEST(ClickEffects, TinyScaleKeepsAMinimumSizeButMovesWithTheScale) {
  Scene scene;
  scene.scale = 0.05f;  // centre at (100 + (40 - 100) x 0.05, 50.5) = (97, 50.5)
  scene.fx.style = ClickEffectStyle::Ring;
  scene.draw(1000);
  EXPECT_EQ(scene.at(97), kAmber);
  EXPECT_EQ(scene.at(102), kUntouched);
  EXPECT_EQ(scene.at(92), kUntouched);
}

TEST(ClickEffects, ClippedAtTheFrameEdges) {
  Scene outside;
  outside.clicks = {{1000, -1.0f, 0.5f}};
  EXPECT_EQ(outside.draw(1000), Bytes(outside.frame.size(), 0));
  Scene partly;
  partly.clicks = {{1000, -0.02f, 0.5f}};  // centre 4 pixels left of the frame
  partly.fx.style = ClickEffectStyle::Ring;
  partly.draw(1000);
  EXPECT_EQ(partly.at(3), kAmber);
}

TEST(ClickEffects, LaterClicksDrawOverEarlierOnes) {
  Scene both;
  both.fx.style = ClickEffectStyle::SoftCircle;
  both.clicks = {{900, 0.2f, 0.5f}, {1000, 0.21f, 0.5f}, {5000, 0.2f, 0.5f}};
  both.draw(1000);
  Scene one_by_one;
  one_by_one.fx = both.fx;
  one_by_one.clicks = {both.clicks[0]};
  one_by_one.draw(1000);
  one_by_one.clicks = {both.clicks[1]};
  one_by_one.draw(1000);
  EXPECT_EQ(both.frame, one_by_one.frame);
  // Only blended pixels turn opaque.
  EXPECT_EQ(both.at(150)[3], 0);
}

}  // namespace
}  // namespace tavlet::compositor
