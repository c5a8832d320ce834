// The composition's fast paths (column spans found by bisection, four-channel
// sampling, the still layer copied around the card) against a direct
// per-pixel transcription of the card rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "compositor/compositor.h"
#include "compositor/frame_layout.h"
#include "card_look.h"

namespace tavlet::compositor {
namespace {

using Bytes = std::vector<uint8_t>;

// Bilinear sample at 16.16 fixed-point source coordinates. The integer part picks the column and
// row, and bits 8 to 15 give an 8-bit fraction. The neighbour is clamped to the last source column
// and the last visible row, so rows past visible_height are never read. The weights per axis sum
// to 255, hence the division by 65025, which truncates. Example: fx 128, fy 0, left 0 and right
// 255 give 255 x 128 x 255 / 65025 = 128.
void reference_sample(const Compositor& c, const Bytes& src, int64_t sx, int64_t sy, uint8_t* px) {
  const auto c0 = uint32_t(sx >> 16), c1 = std::min(c0 + 1, c.source_width - 1);
  const auto r0 = uint32_t(sy >> 16), r1 = std::min(r0 + 1, c.geometry.visible_height - 1);
  const auto fx = uint32_t((sx >> 8) & 255), fy = uint32_t((sy >> 8) & 255);
  auto p = [&](uint32_t r, uint32_t col, int ch) { return uint32_t(src[(size_t{r} * c.source_width + col) * 4 + ch]); };
  for (int ch = 0; ch < 4; ++ch)
    px[ch] = uint8_t((p(r0, c0, ch) * (255 - fx) * (255 - fy) + p(r1, c0, ch) * (255 - fx) * fy +
                      p(r0, c1, ch) * fx * (255 - fy) + p(r1, c1, ch) * fx * fy) / 65025);
}

// Direct per-pixel rendering. Each output pixel starts as the still layer, and its source position
// is the layout origin plus its index times one step. Pixels deeper than half a pixel inside the
// card copy the sample outright, and pixels within half a pixel of the edge blend by coverage.
Bytes reference_frame(const Compositor& c, const Camera& camera, const Bytes& src) {
  const FrameLayout L = frame_layout(c, camera);
  const CardShape card = card_shape(c);
  Bytes out = c.still;
  for (int64_t r = 0; r < c.height; ++r) {
    const int64_t sy = L.y0 + r * L.step;
    for (int64_t x = 0; x < c.width; ++x) {
      uint8_t* px = out.data() + (r * c.width + x) * 4;
      // d is negative inside the card; only d below 0.5 is drawn at all.
      const float d = card_distance(card, x, card_row_q(card, r));
      const int64_t sx = L.x0 + x * L.step;
      // Outside the card, and where the recording does not reach, the still layer shows.
      if (!(d < 0.5f) || sy < 0 || sy > L.y_max || sx < 0 || sx > L.x_max) continue;
      uint8_t s[4];
      reference_sample(c, src, sx, sy, s);
      if (d < -0.5f) {
        std::copy(s, s + 4, px);
      } else {
        // Coverage falls linearly across the edge. For example, d 0 gives a 0.5, an even mix of
        // still layer and sample, and d 0.3 gives 0.2.
        const float a = std::clamp(0.5f - d, 0.0f, 1.0f);
        // Adding 0.5 rounds to nearest, and the clamp holds the result in byte range; alpha is
        // then set opaque.
        for (int ch = 0; ch < 3; ++ch) px[ch] = uint8_t(std::clamp(px[ch] * (1 - a) + s[ch] * a + 0.5f, 0.0f, 255.0f));
        px[3] = 255;
      }
    }
  }
  return out;
}

struct Look {
  double padding, radius, shadow;
  double zoom, cx, cy;
  bool taskbar;
  const char* aspect;
};

TEST(ComposeReference, MatchesThePerPixelRules) {
  // The looks cover no padding or radius, camera centres near the canvas edges, zoom just above 1,
  // the taskbar cut and the narrow aspects.
  const Look looks[] = {{0, 0, 0, 1, 960, 540, false, "16:9"},        {0, 24, 40, 2.3, 400, 800, false, "16:9"},
                        {48, 24, 40, 1, 960, 540, false, "16:9"},     {48, 24, 40, 2.3, 1700, 100, false, "16:9"},
                        {30, 90, 12, 1.6, 960, 540, false, "9:16"},   {10, 0, 0, 1.7, 80, 1000, true, "1:1"},
                        {120, 8, 64, 3.1, 960, 300, true, "16:9"},    {48, 24, 40, 1.02, 950, 560, false, "9:16"}};
  const struct {
    uint32_t sw, sh, w, h;
  } sizes[] = {{120, 70, 96, 54}, {64, 48, 160, 90}, {97, 31, 73, 59}};
  // A fixed seed makes the random sources repeat from run to run.
  std::mt19937 rng(11);
  for (const auto& size : sizes) {
    Bytes src(size_t{size.sw} * size.sh * 4);
    for (auto& b : src) b = uint8_t(rng());
    for (const Look& look : looks) {
      SCOPED_TRACE(testing::Message() << size.sw << "x" << size.sh << " -> " << size.w << "x" << size.h
                                      << " pad " << look.padding << " zoom " << look.zoom << " " << look.aspect);
      CompositorSettings s = card_look(look.padding, look.radius, look.shadow, look.taskbar);
      s.aspect_ratio = look.aspect;
      const Compositor c = make_compositor(size.sw, size.sh, size.w, size.h, s);
      ClockFrame motion;
      motion.motion.zoom = look.zoom;
      motion.motion.center_x = look.cx;
      motion.motion.center_y = look.cy;
      Bytes out(size_t{size.w} * size.h * 4);
      compose_frame(c, {&motion, {}}, src, out);
      // Equality is exact, so the fast paths must reproduce the reference's integer truncation and
      // float rounding byte for byte.
      ASSERT_EQ(out, reference_frame(c, {look.zoom, look.cx, look.cy}, src));
    }
  }
}

}  // namespace
}  // namespace tavlet::compositor
