#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <tbb/task_arena.h>

#include "compositor/compositor.h"
#include "compositor/frame_layout.h"

namespace tavlet::compositor {
namespace {

using Bytes = std::vector<uint8_t>;
using Bgra = std::array<uint8_t, 4>;

constexpr uint32_t kW = 64, kH = 36;
constexpr Bgra kGrey{128, 128, 128, 255};
constexpr Bgra kFill{0x2A, 0x17, 0x0F, 0xFF};

// Source pixel (x, y) encodes its own position: blue 4x, green 7y.
Bytes coordinate_source(uint32_t w, uint32_t h, uint8_t alpha = 255) {
  Bytes src(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &src[(size_t{y} * w + x) * 4];
      p[0] = uint8_t(x * 4);
      p[1] = uint8_t(y * 7);
      p[2] = 0x55;
      p[3] = alpha;
    }
  return src;
}

CompositorSettings grey_card(uint32_t padding, uint32_t radius, uint32_t shadow) {
  CompositorSettings s;
  s.bg_type = "solid";
  s.solid_color = "#808080";
  s.padding = padding;
  s.border_radius = radius;
  s.shadow_blur = shadow;
  return s;
}

Bytes compose(const Compositor& c, double t, const Bytes& src) {
  Bytes out(size_t{c.width} * c.height * 4, 0x11);
  compose_frame(c, t, src, out);
  return out;
}

Bgra at(const Bytes& frame, uint32_t width, uint32_t x, uint32_t y) {
  const size_t i = (size_t{y} * width + x) * 4;
  return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
}

struct PixelCase {
  uint32_t x, y;
  Bgra expected;
};

void expect_pixels(const Bytes& frame, uint32_t width, std::initializer_list<PixelCase> cases) {
  for (const PixelCase& p : cases) {
    SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
    EXPECT_EQ(at(frame, width, p.x, p.y), p.expected);
  }
}

TEST(FrameLayout, LookSettingsScaleWithTheFrameWidth) {
  const struct {
    uint32_t width;
    int64_t pad;
    float radius, shadow;
  } cases[] = {{1920, 48, 24, 40}, {1280, 32, 16, 27}, {640, 24, 12, 20}, {320, 24, 12, 20}, {3840, 96, 48, 80}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.width);
    Compositor c;
    c.source_width = 1920;
    c.source_height = 1080;
    c.width = k.width;
    c.height = 1080;
    const FrameLayout L = frame_layout(c, {960, 540, 1});
    EXPECT_EQ(L.pad, k.pad);
    EXPECT_EQ(L.radius, k.radius);
    EXPECT_EQ(L.shadow, k.shadow);
  }
}

TEST(FrameLayout, FullHdCardFitsByHeightUnlessTheTaskbarIsCropped) {
  Compositor c;
  c.source_width = c.width = 1920;
  c.source_height = c.height = 1080;
  FrameLayout L = frame_layout(c, {960, 540, 1});
  EXPECT_EQ(L.card_width, 1824);
  EXPECT_EQ(L.card_height, 984);
  EXPECT_NEAR(L.scale, 984.0 / 1080, 1e-9);
  c.settings.hide_taskbar = true;
  L = frame_layout(c, {960, 516, 1});
  EXPECT_EQ(L.visible_height, 1032u);
  EXPECT_NEAR(L.scale, 0.95, 1e-9);
}

TEST(FrameLayout, HugeSettingsSaturateInsteadOfOverflowing) {
  Compositor c;
  c.source_width = 1920;
  c.source_height = 1080;
  c.width = 4000000000u;
  c.height = 1080;
  c.settings.padding = c.settings.border_radius = c.settings.shadow_blur = 4294967295u;
  const FrameLayout L = frame_layout(c, {1e30f, -1e30f, 1e-30f});
  EXPECT_EQ(L.card_width, 1);
  EXPECT_EQ(L.card_height, 1);
  EXPECT_GT(L.step, 0);
}

TEST(ComposeFrame, NoPaddingAtZoomOneCopiesTheSource) {
  const Bytes src = coordinate_source(kW, kH);
  const Compositor c = make_compositor(kW, kH, kW, kH, grey_card(0, 24, 40));
  EXPECT_EQ(compose(c, 0, src), src);
}

TEST(ComposeFrame, CardGeometryAndCentreMapping) {
  // pad 8, card 48 x 20, fit 20/36 (height), recording 35.6 pixels wide.
  const Compositor c = make_compositor(kW, kH, kW, kH, grey_card(16, 0, 0));
  const Bytes frame = compose(c, 0, coordinate_source(kW, kH));
  expect_pixels(frame, kW, {
      {32, 18, {129, 128, 85, 255}},  // the source centre lands in the card centre
      {32, 8, {128, 65, 106, 255}},   // edge row: half background, half recording
      {32, 7, kGrey}, {32, 28, kGrey}, {2, 18, kGrey}, {60, 18, kGrey},
      {10, 18, kFill}, {13, 18, kFill}, {49, 18, kFill}, {55, 18, kFill},
      {14, 18, {0, 128, 85, 255}},    // first column that reaches the source
  });
}

TEST(ComposeFrame, RoundedCornersShowTheBackground) {
  const Compositor c = make_compositor(kW, kH, kW, kH, grey_card(16, 16, 0));
  const Bytes frame = compose(c, 0, coordinate_source(kW, kH));
  expect_pixels(frame, kW, {{8, 8, kGrey}, {55, 27, kGrey}, {9, 9, kGrey}, {10, 18, kFill}, {13, 14, kFill}});
}

TEST(ComposeFrame, ShadowDarkensTowardTheCardEdge) {
  const Compositor c = make_compositor(kW, kH, kW, kH, grey_card(16, 0, 16));
  const Bytes frame = compose(c, 0, coordinate_source(kW, kH));
  expect_pixels(frame, kW, {{32, 7, {45, 45, 45, 255}},    // d 0.5 of a 12-pixel fade
                            {32, 1, {109, 109, 109, 255}},  // d 6.5
                            {32, 0, {115, 115, 115, 255}},  // d 7.5
                            {5, 5, {83, 83, 83, 255}}});    // corner, d 3.54
}

TEST(ComposeFrame, ZoomBelowOneShrinksTheRecordingInsideTheCard) {
  CompositorSettings s = grey_card(16, 0, 0);
  s.zoom_keyframes = {{0, 10000, 0.5f, 0.5f, 0.5f}};
  const Compositor c = make_compositor(kW, kH, kW, kH, s);
  const Bytes frame = compose(c, 5000, coordinate_source(kW, kH));
  expect_pixels(frame, kW, {{32, 10, kGrey}, {32, 12, kGrey}, {32, 23, kGrey}, {16, 18, kFill},
                            {22, 18, kFill}, {41, 18, kFill}});
  for (uint32_t x : {23u, 32u, 40u})
    for (uint32_t y : {13u, 18u, 22u}) {
      const Bgra p = at(frame, kW, x, y);
      EXPECT_EQ(p[2], 0x55) << x << "," << y;  // recording pixels
    }
}

TEST(ComposeFrame, TaskbarRowsAreNeverShown) {
  CompositorSettings s = grey_card(0, 0, 0);
  s.hide_taskbar = true;
  s.taskbar_height = 300;  // 10 rows of a 36-row source
  const Compositor c = make_compositor(kW, kH, kW, kH, s);
  const Bytes frame = compose(c, 0, coordinate_source(kW, kH));
  expect_pixels(frame, kW, {{20, 4, kGrey}, {20, 5, {80, 0, 85, 255}}, {20, 30, {80, 175, 85, 255}},
                            {20, 31, kGrey}});
}

TEST(ComposeFrame, SourceAlphaInsideTheCardOpaqueAtTheEdge) {
  const Compositor c = make_compositor(kW, kH, kW, kH, grey_card(16, 0, 0));
  const Bytes frame = compose(c, 0, coordinate_source(kW, kH, 0));
  EXPECT_EQ(at(frame, kW, 32, 18)[3], 0);
  EXPECT_EQ(at(frame, kW, 32, 8)[3], 255);
  EXPECT_EQ(at(frame, kW, 10, 18)[3], 255);
}

TEST(ComposeFrame, ShortBuffersLeaveTheOutputUntouched) {
  const Compositor c = make_compositor(kW, kH, kW, kH, grey_card(16, 16, 16));
  Bytes src = coordinate_source(kW, kH);
  Bytes out(size_t{kW} * kH * 4, 0x11);
  compose_frame(c, 0, std::span(src).first(src.size() - 1), out);
  EXPECT_EQ(out, Bytes(out.size(), 0x11));
  Bytes short_out(out.size() - 1, 0x11);
  compose_frame(c, 0, src, short_out);
  EXPECT_EQ(short_out, Bytes(short_out.size(), 0x11));
  Bytes long_out(out.size() + 8, 0x11);
  compose_frame(c, 0, src, long_out);
  EXPECT_EQ(Bytes(long_out.begin(), long_out.begin() + out.size()), compose(c, 0, src));
  EXPECT_EQ(Bytes(long_out.end() - 8, long_out.end()), Bytes(8, 0x11));

  const Compositor empty_source = make_compositor(kW, 0, kW, kH, grey_card(16, 16, 16));
  compose_frame(empty_source, 0, src, out);
  EXPECT_EQ(out, Bytes(out.size(), 0x11));
}

TEST(ComposeFrame, CursorFollowsTheZoomedCamera) {
  CompositorSettings s = grey_card(0, 0, 0);
  s.cursor_style = "minimal";
  s.mouse_samples = {{0, 0.9f, 0.5f, false, {}}, {10000, 0.9f, 0.5f, false, {}}};
  const Bytes src = coordinate_source(kW, kH);
  // At zoom 1 the hotspot is the sample itself: (57.6, 18).
  const Bytes plain = compose(make_compositor(kW, kH, kW, kH, s), 5000, src);
  expect_pixels(plain, kW, {{57, 17, {10, 10, 10, 255}}, {51, 18, {255, 255, 255, 255}}});
  // At zoom 2 the camera stops at x = 48: the hotspot lands at 32 + 9.6 x 2.
  s.zoom_keyframes = {{0, 10000, 0.5f, 0.5f, 2}};
  const Bytes zoomed = compose(make_compositor(kW, kH, kW, kH, s), 5000, src);
  expect_pixels(zoomed, kW, {{51, 17, {10, 10, 10, 255}}, {46, 18, {10, 10, 10, 255}},
                             {45, 18, {255, 255, 255, 255}}, {44, 18, {255, 255, 255, 255}}});
  EXPECT_EQ(at(zoomed, kW, 43, 18)[2], 0x55);
}

TEST(ComposeFrame, ExtremeSettingsAndSamplesAreDrawnWithoutFault) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr double dinf = std::numeric_limits<double>::infinity();
  const Bytes src = coordinate_source(kW, kH);
  for (uint32_t padding : {0u, 4294967295u}) {
    CompositorSettings s = grey_card(padding, 4294967295u, 4294967295u);
    s.cursor_size = 4294967295u;
    s.hide_taskbar = true;
    s.taskbar_height = 4294967295u;
    s.click_effect.size = 1e30f;
    s.click_effect.thickness = inf;
    s.zoom_keyframes = {{-dinf, dinf, inf, -inf, inf}, {0, 1e300, 1e30f, 1e30f, 1e-30f}, {5, 5, 0.5f, 0.5f, -7}};
    s.mouse_samples = {{-dinf, -inf, inf, true, {}}, {0, 1e30f, -1e30f, true, {}}, {1e300, inf, inf, true, {}}};
    const Compositor c = make_compositor(kW, kH, kW, kH, s);
    for (double t : {-dinf, -1.0, 0.0, 5.0, 1e300, dinf, std::nan("")}) {
      SCOPED_TRACE(t);
      EXPECT_EQ(compose(c, t, src).size(), src.size());
    }
  }
}

TEST(ComposeFrame, OneThreadAndAllThreadsGiveTheSameBytes) {
  constexpr uint32_t sw = 640, sh = 360, w = 320, h = 180;
  Bytes src(size_t{sw} * sh * 4);
  std::mt19937 rng(7);
  for (auto& b : src) b = uint8_t(rng());
  CompositorSettings s = grey_card(48, 24, 40);
  s.bg_type = "mesh";
  s.zoom_keyframes = {{500, 2500, 0.3f, 0.6f, 2.2f}, {3000, 4000, 0, 0, 1.5f}};
  for (int i = 0; i < 50; ++i)
    s.mouse_samples.push_back({i * 100.0, float(i % 10) / 10, float(i % 7) / 7, i % 9 == 0, {}});
  const Compositor c = make_compositor(sw, sh, w, h, s);
  tbb::task_arena one_thread(1);
  for (double t : {0.0, 700.0, 1500.0, 2900.0, 3100.0, 4800.0}) {
    SCOPED_TRACE(t);
    Bytes single;
    one_thread.execute([&] { single = compose(c, t, src); });
    EXPECT_EQ(compose(c, t, src), single);
  }
}

}  // namespace
}  // namespace tavlet::compositor
