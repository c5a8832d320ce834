// compose_frame: the still layer (background, card shadows, card), the
// recording in the card through the camera with an anti-aliased edge, then
// the overlays (cursor, click effect, webcam tile, keystroke pill).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "compositor/compositor.h"
#include "compositor/frame_layout.h"
#include "compositor/frame_math.h"
#include "compositor/frame_rows.h"
#include "compositor/frame_sampling.h"
#include "compositor/overlays.h"

namespace tavlet::compositor {
namespace {

using i128 = __int128;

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

// Columns of one row by their distance d to the card. d falls toward the
// card's middle column and rises after it (every step of its computation is
// monotonic), so each boundary is found by bisection.
struct RowColumns {
  int64_t split = 0;  // first column right of the card's centre
  const CardShape* card = nullptr;
  float qy = 0;
  float d(int64_t x) const { return card_distance(*card, x, qy); }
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

// Samples columns [column, column + count) of the row (all within w.columns) into `out`.
void sample_columns(const FrameWork& w, const SourceRows& rows, int64_t column, int64_t count, uint8_t* out) {
  const int64_t index = column - w.columns.first;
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
  sample_run(rows, fixed_at(w.layout.x0, w.layout.step, column), w.layout.step, count, w.last_column, out);
}

// An edge pixel of the card: the still layer (holding the card's own edge)
// under the recording by the pixel's share of the card.
void edge_pixel(const FrameWork& w, const SourceRows& rows, int64_t column, float d, uint8_t* px) {
  if (column < w.columns.first || column > w.columns.last) return;
  uint8_t s[4];
  bilinear(rows, fixed_at(w.layout.x0, w.layout.step, column), w.last_column, s);
  const float a = card_coverage(d);
  for (int ch = 0; ch < 3; ++ch) px[ch] = clamp_trunc_u8(float(px[ch]) * (1 - a) + float(s[ch]) * a + 0.5f);
  px[3] = 255;
}

void copy_still(const FrameWork& w, int64_t r, uint8_t* line, int64_t from, int64_t to) {
  if (from < to) std::memcpy(line + from * 4, w.still + r * w.out_stride + from * 4, size_t(to - from) * 4);
}

// The row pair that source position sy blends, from the view.
SourceRows view_rows(const FrameWork& w, const SourceView& view, int64_t sy) {
  if (!view.pixels) return {};  // a band whose rows sample no column
  const auto r0 = static_cast<uint32_t>(sy >> 16);
  const uint32_t r1 = std::min(r0 + 1, w.c->geometry.visible_height - 1);
  return {view.pixels + size_t{r0 - view.first_row} * w.source_stride,
          view.pixels + size_t{r1 - view.first_row} * w.source_stride, static_cast<uint32_t>((sy >> 8) & 255)};
}

bool fits(size_t have, uint64_t a, uint64_t b, uint64_t c) {
  const unsigned __int128 need = static_cast<unsigned __int128>(a) * b * c;
  return need <= have;
}

}  // namespace

void composite_frame_row(const FrameWork& w, uint32_t r, const SourceView& view, uint8_t* line) {
  const int64_t width = w.c->width;
  // Only the card's pixels that the recording reaches change from frame to
  // frame; everything else is the still layer.
  if (int64_t(r) < w.rows.first || int64_t(r) > w.rows.last || w.columns.first > w.columns.last) {
    copy_still(w, r, line, 0, width);
    return;
  }
  const SourceRows rows = view_rows(w, view, fixed_at(w.layout.y0, w.layout.step, r));
  const CardRowColumns cols =
      w.c->card_rows.size() == w.c->height ? w.c->card_rows[size_t(r)] : card_row_columns(w.card, width, r);
  const int64_t first = std::max(cols.inner, w.columns.first);
  const int64_t last = std::min(cols.edge - 1, w.columns.last);
  if (first > last) {
    copy_still(w, r, line, 0, width);
  } else {
    copy_still(w, r, line, 0, first);
    copy_still(w, r, line, last + 1, width);
    sample_columns(w, rows, first, last - first + 1, line + first * 4);
  }
  const float qy = card_row_q(w.card, r);
  for (int64_t x = cols.inside; x < cols.inner; ++x) edge_pixel(w, rows, x, card_distance(w.card, x, qy), line + x * 4);
  for (int64_t x = cols.edge; x < cols.outside; ++x) edge_pixel(w, rows, x, card_distance(w.card, x, qy), line + x * 4);
}

CardRowColumns card_row_columns(const CardShape& card, int64_t width, int64_t r) {
  CardRowColumns cols;
  if (r < card.first_row || r >= card.end_row) return cols;
  const RowColumns rc = row_columns(card, width, r);
  cols.inside = rc.left(0, 0.5f);
  cols.inner = rc.left(cols.inside, -0.5f);
  cols.edge = rc.right(rc.split, width, -0.5f);
  cols.outside = rc.right(cols.edge, width, 0.5f);
  return cols;
}

std::vector<CardRowColumns> card_row_table(const Compositor& c) {
  const CardShape card = card_shape(c);
  std::vector<CardRowColumns> rows(c.height);
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, c.height), [&](const tbb::blocked_range<uint32_t>& range) {
    for (uint32_t r = range.begin(); r != range.end(); ++r) rows[r] = card_row_columns(card, c.width, r);
  });
  return rows;
}

CardShape card_shape(const Compositor& c) {
  const FrameGeometry& g = c.geometry;
  const double s = g.view.scale;
  const double left = (g.content.x - g.view.left) * s, top = g.content.y * s;
  const double w = std::max(g.content.width * s, 0.0), h = std::max(g.content.height * s, 0.0);
  CardShape card;
  card.center_x = float(left + w / 2);
  card.center_y = float(top + h / 2);
  card.half_width = float(w / 2);
  card.half_height = float(h / 2);
  // The canvas shrinks radii that do not fit the rectangle.
  card.radius = float(std::clamp(g.card_radius * s, 0.0, std::min(w, h) / 2));
  card.first_row = std::clamp<int64_t>(int64_t(std::floor(top - 1)), 0, c.height);
  card.end_row = std::clamp<int64_t>(int64_t(std::ceil(top + h + 1)), 0, c.height);
  return card;
}

FrameLayout frame_layout(const Compositor& c, const Camera& camera) {
  const FrameGeometry& g = c.geometry;
  FrameLayout L;
  const double s = g.view.scale > 0 ? g.view.scale : 1;
  const double z = std::max(camera.zoom, 0.01);
  // Canvas pixels per source pixel of the fitted recording.
  const double fit = c.source_width > 0 ? g.recording.width / c.source_width : 1;
  L.scale = s * z * fit;
  const double step = 1.0 / L.scale;
  // Output pixel centre X + 0.5 shows the canvas point view.left + (X + 0.5) / s,
  // the camera took it there from cx + (point - cx) / z, and the recording
  // shows there the source point (point - recording.x) / fit; minus 0.5 for
  // the sample's pixel index.
  const double x0 = ((g.view.left + 0.5 / s - camera.center_x) / z + camera.center_x - g.recording.x) / fit - 0.5;
  const double y0 = ((0.5 / s - camera.center_y) / z + camera.center_y - g.recording.y) / fit - 0.5;
  L.step = round_i64(step * 65536);
  L.x0 = round_i64(x0 * 65536);
  L.y0 = round_i64(y0 * 65536);
  L.x_max = (int64_t{c.source_width} - 1) * 65536;
  L.y_max = (int64_t{g.visible_height} - 1) * 65536;
  return L;
}

bool prepare_frame(const Compositor& c, const FrameState& state, size_t source_bytes, size_t out_bytes,
                   ColumnWalk* walk, FrameWork& w, OverlayCache* overlays) {
  // A source of no rows has nothing to sample; the sampler needs one row.
  if (c.source_width == 0 || c.source_height == 0 || c.width == 0 || c.height == 0) return false;
  if (!fits(source_bytes, c.source_width, 4, c.source_height)) return false;
  if (!fits(out_bytes, c.width, 4, c.height)) return false;
  const size_t frame_bytes = size_t{c.width} * c.height * 4;
  if (c.still.size() != frame_bytes) return false;

  w.c = &c;
  w.still = c.still.data();
  if (state.motion) {
    const MotionFrame& m = state.motion->motion;
    w.camera = {m.zoom, m.center_x, m.center_y};
  } else {
    w.camera = {1, c.geometry.content.x + c.geometry.content.width / 2, c.geometry.content.y + c.geometry.content.height / 2};
  }
  w.layout = frame_layout(c, w.camera);
  w.source_stride = size_t{c.source_width} * 4;
  w.out_stride = size_t{c.width} * 4;
  w.last_column = c.source_width - 1;
  w.card = card_shape(c);
  const FrameLayout& L = w.layout;
  w.columns = sample_span(L.x0, L.step, L.x_max, c.width);
  w.rows = sample_span(L.y0, L.step, L.y_max, c.height);
  w.rows.first = std::max(w.rows.first, w.card.first_row);
  w.rows.last = std::min(w.rows.last, w.card.end_row - 1);
  w.walk = nullptr;
#if defined(__x86_64__)
  if (walk != nullptr && has_avx2() && w.columns.first <= w.columns.last) {
    build_column_walk(fixed_at(L.x0, L.step, w.columns.first), L.step, w.columns.last - w.columns.first + 1,
                      w.last_column, *walk);
    w.walk = walk;
  }
#endif
  w.overlays = frame_overlays(c, state, overlays ? *overlays : w.own_overlays);
  return true;
}

SourceRect sampled_source(const FrameWork& w, uint32_t first, uint32_t end) {
  const FrameLayout& L = w.layout;
  const int64_t from = std::max<int64_t>(first, w.rows.first);
  const int64_t to = std::min<int64_t>(int64_t{std::min(end, w.c->height)} - 1, w.rows.last);
  if (from > to || w.columns.first > w.columns.last) return {};
  // Each sample reads its pixel and the one right of it and below it.
  const auto top = static_cast<uint32_t>(fixed_at(L.y0, L.step, from) >> 16);
  const auto bottom = std::min(static_cast<uint32_t>(fixed_at(L.y0, L.step, to) >> 16) + 1,
                               w.c->geometry.visible_height - 1);
  const auto left = static_cast<uint32_t>(fixed_at(L.x0, L.step, w.columns.first) >> 16);
  const auto right = std::min(static_cast<uint32_t>(fixed_at(L.x0, L.step, w.columns.last) >> 16) + 1,
                              w.last_column);
  return {left, top, right - left + 1, bottom - top + 1};
}

void draw_overlays(const FrameWork& w, std::span<uint8_t> out, RowWindow rows) {
  for (const LaidSprite& s : w.overlays) lay_sprite(s, out, w.c->width, w.c->height, rows);
}

void compose_frame(const Compositor& c, const FrameState& state, std::span<const uint8_t> source,
                   std::span<uint8_t> out) {
  // The column walk of the calling thread's frames; the row tasks only read
  // it, and they never call compose_frame themselves.
  thread_local ColumnWalk walk;
  FrameWork w;
  if (!prepare_frame(c, state, source.size(), out.size(), &walk, w)) return;
  const SourceView view{source.data(), 0};
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, c.height), [&](const tbb::blocked_range<uint32_t>& rows) {
    for (uint32_t r = rows.begin(); r != rows.end(); ++r)
      composite_frame_row(w, r, view, out.data() + r * w.out_stride);
  });
  draw_overlays(w, out, {});
}

}  // namespace tavlet::compositor
