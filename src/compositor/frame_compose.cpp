// compose_frame: background, the recording in a rounded card with its
// anti-aliased edge and soft shadow, then click effects and cursor.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "compositor/camera.h"
#include "compositor/click_effects.h"
#include "compositor/compositor.h"
#include "compositor/cursor.h"
#include "compositor/frame_layout.h"
#include "compositor/frame_math.h"
#include "compositor/frame_rows.h"
#include "compositor/frame_sampling.h"

namespace tavlet::compositor {
namespace {

using i128 = __int128;

constexpr uint8_t kFillBgra[4] = {0x2A, 0x17, 0x0F, 0xFF};

// Indices i in [0, count) with 0 <= x0 + i * step <= x_max, found without
// stepping through values that could overflow. step is never negative.
ColumnSpan sample_span(int64_t x0, int64_t step, int64_t x_max, int64_t count) {
  if (count <= 0 || x_max < 0) return {};
  if (step == 0) return (x0 >= 0 && x0 <= x_max) ? ColumnSpan{0, count - 1} : ColumnSpan{};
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

// Columns of one row by their distance d to the card. d falls toward the
// card's middle column and rises after it (every step of its computation is
// monotonic), so each boundary is found by bisection.
struct RowColumns {
  int64_t split = 0;  // first column right of the card's centre
  const CardShape* card = nullptr;
  float qy = 0;
  float d(int64_t x) const { return card_distance(*card, x, qy); }
  // First column from the left with d < limit, and first from the centre with d >= limit.
  int64_t left(int64_t from, float limit) const {
    return first_true(from, split, [&](int64_t x) { return d(x) < limit; });
  }
  int64_t right(int64_t from, int64_t width, float limit) const {
    return first_true(from, width, [&](int64_t x) { return !(d(x) < limit); });
  }
};

RowColumns row_columns(const CardShape& card, int64_t width, int64_t r) {
  RowColumns rc{.card = &card, .qy = card_row_q(card, r)};
  rc.split = first_true(0, width, [&](int64_t x) { return static_cast<float>(x) + 0.5f - card.center_x > 0; });
  return rc;
}

// An edge pixel inside the card (-1 <= d < 0), or any inside pixel.
void card_pixel(const FrameWork& w, const SourceRows& rows, int64_t column, float d, uint8_t* px) {
  const int64_t u = column - w.card.pad;
  if (u < 0 || u >= w.card.card_width) return;
  if (u < w.columns.first || u > w.columns.last) {
    std::memcpy(px, kFillBgra, 4);
    return;
  }
  uint8_t s[4];
  bilinear(rows, fixed_at(w.layout.x0, w.layout.step, u), w.last_column, s);
  if (d < -1) {
    std::memcpy(px, s, 4);
    return;
  }
  const float a = std::min(-d, 1.0f);
  for (int ch = 0; ch < 3; ++ch) px[ch] = clamp_trunc_u8(float(px[ch]) * (1 - a) + float(s[ch]) * a);
  px[3] = 255;
}

// Samples span columns [index, index + count) of the row into `out`.
void sample_columns(const FrameWork& w, const SourceRows& rows, int64_t index, int64_t count, uint8_t* out) {
#if defined(__x86_64__)
  if (w.walk) {
    // One row's blended source values, kept per thread: no allocation per row.
    thread_local std::vector<uint16_t> blended;
    const size_t need = blended_row_values(*w.walk);
    if (blended.size() < need) blended.resize(need);
    blend_rows_avx2(rows, *w.walk, blended.data());
    sample_walk_avx2(blended.data(), w.walk->offset.data() + index, w.walk->weight.data() + index * 4, count,
                     out);
    return;
  }
#endif
  sample_run(rows, fixed_at(w.layout.x0, w.layout.step, w.columns.first + index), w.layout.step, count,
             w.last_column, out);
}

// Card columns [first, last] deep inside the card (d < -1), all sampled or filled.
void card_interior(const FrameWork& w, const SourceRows& rows, int64_t first, int64_t last, uint8_t* line) {
  const int64_t pad = w.card.pad;
  const int64_t s_first = std::max(first, pad + w.columns.first);
  const int64_t s_last = std::min(last, pad + w.columns.last);
  for (int64_t x = first; x <= last; ++x) {
    if (x >= s_first && x <= s_last) {
      sample_columns(w, rows, x - pad - w.columns.first, s_last - x + 1, line + x * 4);
      x = s_last;
    } else {
      std::memcpy(line + x * 4, kFillBgra, 4);
    }
  }
}

void copy_background(const FrameWork& w, int64_t r, uint8_t* line, int64_t from, int64_t to) {
  if (from < to) std::memcpy(line + from * 4, w.background + r * w.out_stride + from * 4, size_t(to - from) * 4);
}

// The row pair that source position sy blends, from the view.
SourceRows view_rows(const FrameWork& w, const SourceView& view, int64_t sy) {
  if (!view.pixels) return {};  // a band whose rows sample no column
  const auto r0 = static_cast<uint32_t>(sy >> 16);
  const uint32_t r1 = std::min(r0 + 1, w.layout.visible_height - 1);
  return {view.pixels + size_t{r0 - view.first_row} * w.source_stride,
          view.pixels + size_t{r1 - view.first_row} * w.source_stride, static_cast<uint32_t>((sy >> 8) & 255)};
}

void card_row(const FrameWork& w, int64_t r, const SourceView& view, uint8_t* line) {
  // Only pixels inside the card change per frame: the shadow outside it is
  // already in the background, and rows beyond the card's rows hold no inside
  // pixel. Inside pixels of a row without a source row keep the background.
  const int64_t width = w.c->width;
  const int64_t v = r - w.layout.pad;
  if (v < w.rows.first || v > w.rows.last) {
    copy_background(w, r, line, 0, width);
    return;
  }
  const SourceRows rows = view_rows(w, view, fixed_at(w.layout.y0, w.layout.step, v));

  const CardRowColumns cols =
      w.c->card_rows.size() == w.c->height ? w.c->card_rows[size_t(r)] : card_row_columns(w.card, width, r);
  const int64_t left_in = cols.inside, left_inner = cols.inner, right_edge = cols.edge, right_out = cols.outside;
  const float qy = card_row_q(w.card, r);
  auto d = [&](int64_t x) { return card_distance(w.card, x, qy); };
  // The interior's pixels are all written below; the background goes only
  // where something keeps or blends it.
  const int64_t inner_first = std::max(left_inner, w.card.pad);
  const int64_t inner_last = std::min(right_edge - 1, w.card.pad + w.card.card_width - 1);
  if (inner_first > inner_last) {
    copy_background(w, r, line, 0, width);
  } else {
    copy_background(w, r, line, 0, inner_first);
    copy_background(w, r, line, inner_last + 1, width);
  }
  for (int64_t x = left_in; x < left_inner; ++x) card_pixel(w, rows, x, d(x), line + x * 4);
  if (inner_first <= inner_last) card_interior(w, rows, inner_first, inner_last, line);
  for (int64_t x = right_edge; x < right_out; ++x) card_pixel(w, rows, x, d(x), line + x * 4);
}

// Without a card the zoomed recording fills the frame edge to edge.
void full_frame_row(const FrameWork& w, int64_t r, const SourceView& view, uint8_t* line) {
  const int64_t width = w.c->width;
  if (r < w.rows.first || r > w.rows.last || w.columns.first > w.columns.last) {
    copy_background(w, r, line, 0, width);
    return;
  }
  const SourceRows rows = view_rows(w, view, fixed_at(w.layout.y0, w.layout.step, r));
  copy_background(w, r, line, 0, w.columns.first);
  copy_background(w, r, line, w.columns.last + 1, width);
  sample_columns(w, rows, 0, w.columns.last - w.columns.first + 1, line + w.columns.first * 4);
}

bool fits(size_t have, uint64_t a, uint64_t b, uint64_t c) {
  const unsigned __int128 need = static_cast<unsigned __int128>(a) * b * c;
  return need <= have;
}

}  // namespace

void composite_frame_row(const FrameWork& w, uint32_t r, const SourceView& source, uint8_t* line) {
  if (w.layout.pad == 0) full_frame_row(w, r, source, line);
  else card_row(w, r, source, line);
}

CardRowColumns card_row_columns(const CardShape& card, int64_t width, int64_t r) {
  const RowColumns rc = row_columns(card, width, r);
  CardRowColumns cols;
  cols.inside = rc.left(0, 0.0f);
  cols.inner = rc.left(cols.inside, -1.0f);
  cols.edge = rc.right(rc.split, width, -1.0f);
  cols.outside = rc.right(cols.edge, width, 0.0f);
  return cols;
}

std::vector<CardRowColumns> card_row_table(const Compositor& c) {
  const CardShape card = card_shape(c);
  if (card.pad == 0) return {};
  std::vector<CardRowColumns> rows(c.height);
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, c.height), [&](const tbb::blocked_range<uint32_t>& range) {
    for (uint32_t r = range.begin(); r != range.end(); ++r) rows[r] = card_row_columns(card, c.width, r);
  });
  return rows;
}

CardShape card_shape(const Compositor& c) {
  const CompositorSettings& s = c.settings;
  CardShape card;
  const double k = std::max(c.width / 1920.0, 0.5);
  card.pad = s.padding == 0 ? 0 : round_i64(s.padding * k);
  card.radius = s.border_radius == 0 ? 0.0f : static_cast<float>(std::round(s.border_radius * k));
  card.shadow = s.shadow_blur == 0 ? 0.0f : static_cast<float>(std::round(s.shadow_blur * k));
  card.card_width = std::max<int64_t>(int64_t{c.width} - 2 * card.pad, 1);
  card.card_height = std::max<int64_t>(int64_t{c.height} - 2 * card.pad, 1);
  card.center_x = static_cast<float>(card.pad) + static_cast<float>(card.card_width) * 0.5f;
  card.center_y = static_cast<float>(card.pad) + static_cast<float>(card.card_height) * 0.5f;
  card.half_width = static_cast<float>(card.card_width) * 0.5f;
  card.half_height = static_cast<float>(card.card_height) * 0.5f;
  return card;
}

std::vector<uint8_t> shade_background(const Compositor& c) {
  const CardShape card = card_shape(c);
  const size_t stride = size_t{c.width} * 4;
  if (card.pad == 0 || !(card.shadow > 0) || c.background.size() != stride * c.height) return {};
  std::vector<uint8_t> shaded = c.background;
  const float reach = 1.5f * card.shadow;
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, c.height), [&](const tbb::blocked_range<uint32_t>& rows) {
    for (uint32_t r = rows.begin(); r != rows.end(); ++r) {
      const RowColumns rc = row_columns(card, c.width, r);
      const int64_t from = rc.left(0, reach), to = rc.right(rc.split, c.width, reach);
      uint8_t* line = shaded.data() + r * stride;
      for (int64_t x = from; x < to; ++x) {
        const float d = rc.d(x);
        if (d < 0) continue;
        // Darkened to 30 % at the edge, fading out at 1.5 x shadow; no offset.
        const float f = clampf(d / reach, 0.0f, 1.0f);
        const float k = 1.0f - 0.7f * ((1.0f - f) * (1.0f - f));
        for (int ch = 0; ch < 3; ++ch) line[x * 4 + ch] = clamp_trunc_u8(float(line[x * 4 + ch]) * k);
      }
    }
  });
  return shaded;
}

FrameLayout frame_layout(const Compositor& c, const CameraState& camera) {
  const CompositorSettings& s = c.settings;
  FrameLayout L;
  const uint64_t crop =
      s.hide_taskbar ? static_cast<uint64_t>(std::max<int64_t>(
                           round_i64(double(c.source_height) / 1080.0 * s.taskbar_height), 0))
                     : 0;
  L.visible_height = static_cast<uint32_t>(
      std::max<uint64_t>(c.source_height > crop ? c.source_height - crop : 0, 1));
  const CardShape card = card_shape(c);
  L.pad = card.pad;
  L.radius = card.radius;
  L.shadow = card.shadow;
  L.card_width = card.card_width;
  L.card_height = card.card_height;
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

bool prepare_frame(const Compositor& c, double t_ms, size_t source_bytes, size_t out_bytes, ColumnWalk& walk,
                   FrameWork& w) {
  w.camera = camera_at(c, t_ms);
  // A source of no rows has nothing to sample; the sampler needs one row.
  if (c.source_width == 0 || c.source_height == 0 || c.width == 0 || c.height == 0) return false;
  if (!fits(source_bytes, c.source_width, 4, c.source_height)) return false;
  if (!fits(out_bytes, c.width, 4, c.height)) return false;
  const size_t frame_bytes = size_t{c.width} * c.height * 4;
  if (c.background.size() != frame_bytes) return false;

  w.c = &c;
  w.background = c.shaded_background.size() == frame_bytes ? c.shaded_background.data() : c.background.data();
  w.layout = frame_layout(c, w.camera);
  w.source_stride = size_t{c.source_width} * 4;
  w.out_stride = size_t{c.width} * 4;
  w.last_column = c.source_width - 1;
  const FrameLayout& L = w.layout;
  w.card = card_shape(c);
  w.columns = sample_span(L.x0, L.step, L.x_max, L.pad == 0 ? int64_t{c.width} : L.card_width);
  w.rows = sample_span(L.y0, L.step, L.y_max, L.pad == 0 ? int64_t{c.height} : L.card_height);
  w.walk = nullptr;
#if defined(__x86_64__)
  if (has_avx2() && w.columns.first <= w.columns.last) {
    build_column_walk(fixed_at(L.x0, L.step, w.columns.first), L.step, w.columns.last - w.columns.first + 1,
                      w.last_column, walk);
    w.walk = &walk;
  }
#endif
  return true;
}

SourceRect sampled_source(const FrameWork& w, uint32_t first, uint32_t end) {
  const FrameLayout& L = w.layout;
  // Output rows [first, end) as sampled rows of the card (or of the frame).
  const int64_t from = std::max<int64_t>(int64_t{first} - L.pad, w.rows.first);
  const int64_t to = std::min<int64_t>(int64_t{std::min(end, w.c->height)} - 1 - L.pad, w.rows.last);
  if (from > to || w.columns.first > w.columns.last) return {};
  // Each sample reads its pixel and the one right of it and below it.
  const auto top = static_cast<uint32_t>(fixed_at(L.y0, L.step, from) >> 16);
  const auto bottom = std::min(static_cast<uint32_t>(fixed_at(L.y0, L.step, to) >> 16) + 1, L.visible_height - 1);
  const auto left = static_cast<uint32_t>(fixed_at(L.x0, L.step, w.columns.first) >> 16);
  const auto right = std::min(static_cast<uint32_t>(fixed_at(L.x0, L.step, w.columns.last) >> 16) + 1,
                              w.last_column);
  return {left, top, right - left + 1, bottom - top + 1};
}

void draw_overlays(const FrameWork& w, double t_ms, std::span<uint8_t> out, RowWindow rows) {
  const Compositor& c = *w.c;
  const auto scale = static_cast<float>(w.layout.scale);
  if (c.settings.click_effect.enabled) {
    draw_click_effects(c.clicks, t_ms, w.camera.center_x, w.camera.center_y, scale,
                       static_cast<float>(c.source_width), static_cast<float>(c.source_height),
                       c.width, c.height, c.settings.click_effect, out, rows);
  }
  if (!c.settings.mouse_samples.empty() && c.settings.cursor_style != "none")
    draw_cursor(c, t_ms, w.camera, scale, out, rows);
}

void compose_frame(const Compositor& c, double t_ms, std::span<const uint8_t> source,
                   std::span<uint8_t> out) {
  // The column walk of the calling thread's frames; the row tasks only read
  // it, and they never call compose_frame themselves.
  thread_local ColumnWalk walk;
  FrameWork w;
  if (!prepare_frame(c, t_ms, source.size(), out.size(), walk, w)) return;
  const SourceView view{source.data(), 0};
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, c.height), [&](const tbb::blocked_range<uint32_t>& rows) {
    for (uint32_t r = rows.begin(); r != rows.end(); ++r)
      composite_frame_row(w, r, view, out.data() + r * w.out_stride);
  });
  draw_overlays(w, t_ms, out, {});
}

}  // namespace tavlet::compositor
