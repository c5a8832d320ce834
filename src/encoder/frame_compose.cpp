// compose_frame: background, the recording in a rounded card with its
// anti-aliased edge and soft shadow, then click effects and cursor.
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "encoder/camera.h"
#include "encoder/click_effects.h"
#include "encoder/compositor.h"
#include "encoder/cursor.h"
#include "encoder/frame_layout.h"
#include "encoder/frame_math.h"

namespace tavlet::encoder {
namespace {

using i128 = __int128;

constexpr uint8_t kFillBgra[4] = {0x2A, 0x17, 0x0F, 0xFF};

struct Span {
  int64_t first = 1;
  int64_t last = 0;  // inclusive; empty when first > last
};

// Indices i in [0, count) with 0 <= x0 + i * step <= x_max, found without
// stepping through values that could overflow. step is never negative.
Span sample_span(int64_t x0, int64_t step, int64_t x_max, int64_t count) {
  if (count <= 0 || x_max < 0) return {};
  if (step == 0) return (x0 >= 0 && x0 <= x_max) ? Span{0, count - 1} : Span{};
  const i128 lo = x0 >= 0 ? 0 : (-i128{x0} + step - 1) / step;
  const i128 room = i128{x_max} - x0;
  if (room < 0) return {};
  const i128 hi = std::min<i128>(room / step, count - 1);
  if (lo > hi) return {};
  return {static_cast<int64_t>(lo), static_cast<int64_t>(hi)};
}

// The position x0 + i * step, known to be inside 0..x_max.
int64_t fixed_at(int64_t x0, int64_t step, int64_t i) {
  return static_cast<int64_t>(i128{x0} + i128{i} * step);
}

// One source row pair of a card row: the rows the bilinear sample blends.
struct SourceRows {
  const uint8_t* top = nullptr;
  const uint8_t* bottom = nullptr;
  uint32_t fy = 0;
};

SourceRows source_rows(const uint8_t* source, size_t stride, int64_t sy, uint32_t visible_height) {
  const auto r0 = static_cast<uint32_t>(sy >> 16);
  const uint32_t r1 = std::min(r0 + 1, visible_height - 1);
  return {source + r0 * stride, source + r1 * stride, static_cast<uint32_t>((sy >> 8) & 255)};
}

// Bilinear sample with 8-bit weights. The sum is taken in the separable form
// (255 - fy) x ((255 - fx) x P00 + fx x P01) + fy x ((255 - fx) x P10 + fx x P11),
// which is the same integer as the four-term form, then divided by 65025.
inline void bilinear_scalar(const uint8_t* p00, const uint8_t* p01, const uint8_t* p10, const uint8_t* p11,
                            uint32_t fx, uint32_t fy, uint8_t* out) {
  for (int ch = 0; ch < 4; ++ch) {
    const uint32_t top = p00[ch] * (255 - fx) + p01[ch] * fx;
    const uint32_t bottom = p10[ch] * (255 - fx) + p11[ch] * fx;
    out[ch] = static_cast<uint8_t>((top * (255 - fy) + bottom * fy) / 65025);
  }
}

#if defined(__SSE2__)
// The same sample on four channels at once; needs the pixel right of c0.
inline void bilinear_pair(const uint8_t* top, const uint8_t* bottom, uint32_t fx, uint32_t fy, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const auto wfx = static_cast<short>(fx), wfx0 = static_cast<short>(255 - fx);
  const __m128i wx = _mm_set_epi16(wfx, wfx, wfx, wfx, wfx0, wfx0, wfx0, wfx0);
  // Products and sums stay within 255 x 255, so 16-bit lanes hold them exactly.
  const __m128i a = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero), wx);
  const __m128i b = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero), wx);
  const __m128i h0 = _mm_add_epi16(a, _mm_srli_si128(a, 8));
  const __m128i h1 = _mm_add_epi16(b, _mm_srli_si128(b, 8));
  const __m128i wy0 = _mm_set1_epi16(static_cast<short>(255 - fy));
  const __m128i wy1 = _mm_set1_epi16(static_cast<short>(fy));
  const __m128i p0 = _mm_unpacklo_epi16(_mm_mullo_epi16(h0, wy0), _mm_mulhi_epu16(h0, wy0));
  const __m128i p1 = _mm_unpacklo_epi16(_mm_mullo_epi16(h1, wy1), _mm_mulhi_epu16(h1, wy1));
  const __m128i sum = _mm_add_epi32(p0, p1);
  // x / 65025 == (x x 16909061) >> 40 for every x up to 255 x 65025.
  const __m128i magic = _mm_set1_epi32(16909061);
  const __m128i q02 = _mm_srli_epi64(_mm_mul_epu32(sum, magic), 40);
  const __m128i q13 = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sum, 32), magic), 40);
  __m128i q = _mm_or_si128(q02, _mm_slli_epi64(q13, 32));
  q = _mm_packs_epi32(q, q);
  q = _mm_packus_epi16(q, q);
  const auto value = static_cast<uint32_t>(_mm_cvtsi128_si32(q));
  std::memcpy(out, &value, 4);
}
#endif

inline void bilinear(const SourceRows& rows, int64_t sx, uint32_t last_column, uint8_t* out) {
  const auto c0 = static_cast<uint32_t>(sx >> 16);
  const auto fx = static_cast<uint32_t>((sx >> 8) & 255);
  const uint8_t* top = rows.top + size_t{c0} * 4;
  const uint8_t* bottom = rows.bottom + size_t{c0} * 4;
#if defined(__SSE2__)
  if (c0 < last_column) {
    bilinear_pair(top, bottom, fx, rows.fy, out);
    return;
  }
#endif
  const size_t right = c0 < last_column ? 4 : 0;
  bilinear_scalar(top, top + right, bottom, bottom + right, fx, rows.fy, out);
}

// Per-frame values shared read-only by every row.
struct FrameWork {
  const Compositor* c = nullptr;
  FrameLayout layout;
  const uint8_t* source = nullptr;
  size_t source_stride = 0;
  uint8_t* out = nullptr;
  size_t out_stride = 0;
  uint32_t last_column = 0;
  Span columns;  // card columns (or frame columns without a card) with a source sample
  // Card geometry, 32-bit as the edge and shadow are defined in it.
  float card_cx = 0, card_cy = 0, half_w = 0, half_h = 0;
  float outer_limit = 0;  // pixels with d at or beyond this keep the background
  int64_t margin = 16;
};

// Signed distance of a pixel centre to the rounded card, negative inside.
inline float card_distance(const FrameWork& w, int64_t column, float qy) {
  const float radius = w.layout.radius;
  const float qx = std::fabs(static_cast<float>(column) + 0.5f - w.card_cx) - w.half_w + radius;
  const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
  return std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// First index in [lo, hi) where `pred` holds, for a predicate that is false
// then true over the range; hi when it never holds.
template <class Pred>
int64_t first_true(int64_t lo, int64_t hi, Pred pred) {
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) hi = mid; else lo = mid + 1;
  }
  return lo;
}

struct CardRow {
  bool has_source = false;
  SourceRows rows;
  float qy = 0;
};

// The full rule for one pixel of a card row.
void card_pixel(const FrameWork& w, const CardRow& row, int64_t column, float d, uint8_t* px) {
  if (d < 0) {
    if (!row.has_source) return;
    const int64_t u = column - w.layout.pad;
    if (u < 0 || u >= w.layout.card_width) return;
    if (u < w.columns.first || u > w.columns.last) {
      std::memcpy(px, kFillBgra, 4);
      return;
    }
    uint8_t s[4];
    bilinear(row.rows, fixed_at(w.layout.x0, w.layout.step, u), w.last_column, s);
    if (d < -1) {
      std::memcpy(px, s, 4);
      return;
    }
    const float a = std::min(-d, 1.0f);
    for (int ch = 0; ch < 3; ++ch) px[ch] = clamp_trunc_u8(float(px[ch]) * (1 - a) + float(s[ch]) * a);
    px[3] = 255;
    return;
  }
  const float shadow = w.layout.shadow;
  if (shadow > 0 && d < 1.5f * shadow) {
    const float f = clampf(d / (1.5f * shadow), 0.0f, 1.0f);
    const float k = 1.0f - 0.7f * ((1.0f - f) * (1.0f - f));
    for (int ch = 0; ch < 3; ++ch) px[ch] = clamp_trunc_u8(float(px[ch]) * k);
  }
}

// Card columns [first, last] deep inside the card (d < -1), all sampled or filled.
void card_interior(const FrameWork& w, const CardRow& row, int64_t first, int64_t last, uint8_t* line) {
  if (!row.has_source || first > last) return;
  const int64_t pad = w.layout.pad;
  first = std::max(first, pad);
  last = std::min(last, pad + w.layout.card_width - 1);
  const int64_t s_first = std::max(first, pad + w.columns.first);
  const int64_t s_last = std::min(last, pad + w.columns.last);
  for (int64_t x = first; x <= last; ++x) {
    if (x >= s_first && x <= s_last) {
      int64_t sx = fixed_at(w.layout.x0, w.layout.step, x - pad);
      for (; x <= s_last; ++x, sx += w.layout.step) bilinear(row.rows, sx, w.last_column, line + x * 4);
      --x;
    } else {
      std::memcpy(line + x * 4, kFillBgra, 4);
    }
  }
}

void card_row(const FrameWork& w, int64_t r, uint8_t* line) {
  const FrameLayout& L = w.layout;
  if (r < L.pad - w.margin || r > L.pad + L.card_height + w.margin) return;
  CardRow row;
  const int64_t v = r - L.pad;
  if (v >= 0 && v < L.card_height) {
    const i128 sy = i128{L.y0} + i128{v} * L.step;
    if (sy >= 0 && sy <= L.y_max) {
      row.has_source = true;
      row.rows = source_rows(w.source, w.source_stride, static_cast<int64_t>(sy), L.visible_height);
    }
  }
  row.qy = std::fabs(static_cast<float>(r) + 0.5f - w.card_cy) - w.half_h + L.radius;

  // d falls toward the card's middle column and rises after it, so the
  // untouched, edge and interior columns are found by bisection.
  const int64_t width = w.c->width;
  const int64_t split = first_true(0, width, [&](int64_t x) {
    return static_cast<float>(x) + 0.5f - w.card_cx > 0;
  });
  auto d_at = [&](int64_t x) { return card_distance(w, x, row.qy); };
  const int64_t left_touch = first_true(0, split, [&](int64_t x) { return d_at(x) < w.outer_limit; });
  const int64_t left_inner = first_true(left_touch, split, [&](int64_t x) { return d_at(x) < -1; });
  const int64_t right_edge = first_true(split, width, [&](int64_t x) { return !(d_at(x) < -1); });
  const int64_t right_touch = first_true(right_edge, width, [&](int64_t x) { return !(d_at(x) < w.outer_limit); });

  for (int64_t x = left_touch; x < left_inner; ++x) card_pixel(w, row, x, d_at(x), line + x * 4);
  card_interior(w, row, left_inner, right_edge - 1, line);
  for (int64_t x = right_edge; x < right_touch; ++x) card_pixel(w, row, x, d_at(x), line + x * 4);
}

// Without a card the zoomed recording fills the frame edge to edge.
void full_frame_row(const FrameWork& w, int64_t r, uint8_t* line) {
  const FrameLayout& L = w.layout;
  const i128 sy = i128{L.y0} + i128{r} * L.step;
  if (sy < 0 || sy > L.y_max) return;
  const SourceRows rows = source_rows(w.source, w.source_stride, static_cast<int64_t>(sy), L.visible_height);
  if (w.columns.first > w.columns.last) return;
  int64_t sx = fixed_at(L.x0, L.step, w.columns.first);
  for (int64_t x = w.columns.first; x <= w.columns.last; ++x, sx += L.step)
    bilinear(rows, sx, w.last_column, line + x * 4);
}

void composite_frame_rows(const FrameWork& w, uint32_t r) {
  uint8_t* line = w.out + r * w.out_stride;
  std::memcpy(line, w.c->background.data() + r * w.out_stride, w.out_stride);
  if (w.layout.pad == 0) full_frame_row(w, r, line);
  else card_row(w, r, line);
}

bool fits(size_t have, uint64_t a, uint64_t b, uint64_t c) {
  const unsigned __int128 need = static_cast<unsigned __int128>(a) * b * c;
  return need <= have;
}

}  // namespace

FrameLayout frame_layout(const Compositor& c, const CameraState& camera) {
  const CompositorSettings& s = c.settings;
  FrameLayout L;
  const uint64_t crop =
      s.hide_taskbar ? static_cast<uint64_t>(std::max<int64_t>(
                           round_i64(double(c.source_height) / 1080.0 * s.taskbar_height), 0))
                     : 0;
  L.visible_height = static_cast<uint32_t>(
      std::max<uint64_t>(c.source_height > crop ? c.source_height - crop : 0, 1));
  const double k = std::max(c.width / 1920.0, 0.5);
  L.pad = s.padding == 0 ? 0 : round_i64(s.padding * k);
  L.radius = s.border_radius == 0 ? 0.0f : static_cast<float>(std::round(s.border_radius * k));
  L.shadow = s.shadow_blur == 0 ? 0.0f : static_cast<float>(std::round(s.shadow_blur * k));
  L.card_width = std::max<int64_t>(int64_t{c.width} - 2 * L.pad, 1);
  L.card_height = std::max<int64_t>(int64_t{c.height} - 2 * L.pad, 1);
  const double fit = std::min(double(L.card_width) / c.source_width, double(L.card_height) / L.visible_height);
  L.scale = std::max(camera.zoom, 0.01f) * fit;
  const double inv = 1.0 / L.scale;
  L.step = round_i64(inv * 65536);
  L.x0 = round_i64((camera.center_x - (L.card_width * 0.5 - 0.5) * inv - 0.5) * 65536);
  L.y0 = round_i64((camera.center_y - (L.card_height * 0.5 - 0.5) * inv - 0.5) * 65536);
  L.x_max = (int64_t{c.source_width} - 1) * 65536;
  L.y_max = (int64_t{L.visible_height} - 1) * 65536;
  return L;
}

void compose_frame(const Compositor& c, double t_ms, std::span<const uint8_t> source,
                   std::span<uint8_t> out) {
  const CameraState camera = camera_at(c, t_ms);
  // A source of no rows has nothing to sample; the sampler needs one row.
  if (c.source_width == 0 || c.source_height == 0 || c.width == 0 || c.height == 0) return;
  if (!fits(source.size(), c.source_width, 4, c.source_height)) return;
  if (!fits(out.size(), c.width, 4, c.height)) return;
  if (c.background.size() != size_t{c.width} * c.height * 4) return;

  FrameWork w;
  w.c = &c;
  w.layout = frame_layout(c, camera);
  w.source = source.data();
  w.source_stride = size_t{c.source_width} * 4;
  w.out = out.data();
  w.out_stride = size_t{c.width} * 4;
  w.last_column = c.source_width - 1;
  const FrameLayout& L = w.layout;
  w.columns = sample_span(L.x0, L.step, L.x_max, L.pad == 0 ? int64_t{c.width} : L.card_width);
  w.card_cx = static_cast<float>(L.pad) + static_cast<float>(L.card_width) * 0.5f;
  w.card_cy = static_cast<float>(L.pad) + static_cast<float>(L.card_height) * 0.5f;
  w.half_w = static_cast<float>(L.card_width) * 0.5f;
  w.half_h = static_cast<float>(L.card_height) * 0.5f;
  w.outer_limit = L.shadow > 0 ? 1.5f * L.shadow : 0.0f;
  w.margin = saturate_i64(std::trunc(2.0 * L.shadow)) + 16;

  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, c.height), [&w](const tbb::blocked_range<uint32_t>& rows) {
    for (uint32_t r = rows.begin(); r != rows.end(); ++r) composite_frame_rows(w, r);
  });

  const auto scale = static_cast<float>(L.scale);
  if (c.settings.click_effect.enabled) {
    draw_click_effects(c.clicks, t_ms, camera.center_x, camera.center_y, scale,
                       static_cast<float>(c.source_width), static_cast<float>(c.source_height),
                       c.width, c.height, c.settings.click_effect, out);
  }
  if (!c.settings.mouse_samples.empty() && c.settings.cursor_style != "none")
    draw_cursor(c, t_ms, camera, scale, out);
}

}  // namespace tavlet::encoder
