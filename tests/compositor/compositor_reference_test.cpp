// The composition's fast paths (column spans found by bisection, four-channel
// sampling) against a direct per-pixel transcription of the card rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "compositor/camera.h"
#include "compositor/compositor.h"
#include "compositor/frame_layout.h"
#include "card_look.h"

namespace tavlet::compositor {
namespace {

using Bytes = std::vector<uint8_t>;

void reference_sample(const Compositor& c, const FrameLayout& L, const Bytes& src, int64_t sx, int64_t sy,
                      uint8_t* px) {
  const auto c0 = uint32_t(sx >> 16), c1 = std::min(c0 + 1, c.source_width - 1);
  const auto r0 = uint32_t(sy >> 16), r1 = std::min(r0 + 1, L.visible_height - 1);
  const auto fx = uint32_t((sx >> 8) & 255), fy = uint32_t((sy >> 8) & 255);
  auto p = [&](uint32_t r, uint32_t col, int ch) { return uint32_t(src[(size_t{r} * c.source_width + col) * 4 + ch]); };
  for (int ch = 0; ch < 4; ++ch)
    px[ch] = uint8_t((p(r0, c0, ch) * (255 - fx) * (255 - fy) + p(r1, c0, ch) * (255 - fx) * fy +
                      p(r0, c1, ch) * fx * (255 - fy) + p(r1, c1, ch) * fx * fy) / 65025);
}

Bytes reference_frame(const Compositor& c, double t, const Bytes& src) {
  const FrameLayout L = frame_layout(c, camera_at(c, t));
  Bytes out = c.background;
  const int64_t W = c.width, C = L.card_width, D = L.card_height;
  for (int64_t r = 0; r < c.height; ++r) {
    uint8_t* line = out.data() + r * W * 4;
    if (L.pad == 0) {
      const int64_t sy = L.y0 + r * L.step;
      if (sy < 0 || sy > L.y_max) continue;
      for (int64_t x = 0; x < W; ++x) {
        const int64_t sx = L.x0 + x * L.step;
        if (sx >= 0 && sx <= L.x_max) reference_sample(c, L, src, sx, sy, line + x * 4);
      }
      continue;
    }
    const int64_t margin = int64_t(2 * L.shadow) + 16;
    if (r < L.pad - margin || r > L.pad + D + margin) continue;
    const int64_t v = r - L.pad;
    const int64_t sy = L.y0 + v * L.step;
    const bool has_row = v >= 0 && v < D && sy >= 0;
    const float cx = float(L.pad) + float(C) * 0.5f, cy = float(L.pad) + float(D) * 0.5f;
    for (int64_t x = 0; x < W; ++x) {
      uint8_t* px = line + x * 4;
      const float qx = std::fabs(float(x) + 0.5f - cx) - float(C) * 0.5f + L.radius;
      const float qy = std::fabs(float(r) + 0.5f - cy) - float(D) * 0.5f + L.radius;
      const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
      const float d = std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0f) - L.radius;
      if (d < 0) {
        const int64_t u = x - L.pad;
        if (!has_row || u < 0 || u > C - 1 || sy > L.y_max) continue;
        const int64_t sx = L.x0 + u * L.step;
        if (sx < 0 || sx > L.x_max) {
          px[0] = 0x2A, px[1] = 0x17, px[2] = 0x0F, px[3] = 0xFF;
          continue;
        }
        uint8_t s[4];
        reference_sample(c, L, src, sx, sy, s);
        if (d < -1) {
          std::copy(s, s + 4, px);
        } else {
          const float a = std::min(-d, 1.0f);
          for (int ch = 0; ch < 3; ++ch) px[ch] = uint8_t(std::clamp(px[ch] * (1 - a) + s[ch] * a, 0.0f, 255.0f));
          px[3] = 255;
        }
      } else if (L.shadow > 0 && d < 1.5f * L.shadow) {
        const float f = std::clamp(d / (1.5f * L.shadow), 0.0f, 1.0f);
        for (int ch = 0; ch < 3; ++ch)
          px[ch] = uint8_t(std::clamp(px[ch] * (1 - 0.7f * ((1 - f) * (1 - f))), 0.0f, 255.0f));
      }
    }
  }
  return out;
}

struct Look {
  uint32_t padding, radius, shadow;
  float zoom, tx, ty;
  bool taskbar;
};

TEST(ComposeReference, MatchesThePerPixelRules) {
  const Look looks[] = {{0, 0, 0, 1, 0, 0, false},       {0, 24, 40, 2.3f, 0.2f, 0.7f, false},
                        {48, 24, 40, 1, 0, 0, false},    {48, 24, 40, 2.3f, 0.9f, 0.1f, false},
                        {30, 90, 12, 0.6f, 0.5f, 0.5f, false}, {10, 0, 0, 1.7f, 0.05f, 0.95f, true},
                        {120, 8, 64, 3.1f, 0.5f, 0.3f, true},  {48, 24, 40, 0.3f, 0, 0, false}};
  const struct {
    uint32_t sw, sh, w, h;
  } sizes[] = {{120, 70, 96, 54}, {64, 48, 160, 90}, {97, 31, 73, 59}};
  std::mt19937 rng(11);
  for (const auto& size : sizes) {
    Bytes src(size_t{size.sw} * size.sh * 4);
    for (auto& b : src) b = uint8_t(rng());
    for (const Look& look : looks) {
      SCOPED_TRACE(testing::Message() << size.sw << "x" << size.sh << " -> " << size.w << "x" << size.h
                                      << " pad " << look.padding << " zoom " << look.zoom);
      CompositorSettings s = card_look(look.padding, look.radius, look.shadow, look.taskbar);
      s.click_effect.enabled = false;
      if (look.zoom != 1) s.zoom_keyframes = {{0, 10000, look.tx, look.ty, look.zoom}};
      const Compositor c = make_compositor(size.sw, size.sh, size.w, size.h, s);
      for (double t : {200.0, 5000.0}) {
        Bytes out(size_t{size.w} * size.h * 4);
        compose_frame(c, t, src, out);
        ASSERT_EQ(out, reference_frame(c, t, src)) << "t=" << t;
      }
    }
  }
}

}  // namespace
}  // namespace tavlet::compositor
