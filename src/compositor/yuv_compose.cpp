#include "compositor/yuv_compose.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "compositor/frame_layout.h"
#include "compositor/frame_math.h"
#include "compositor/frame_rows.h"
#include "compositor/overlays.h"
#include "compositor/yuv_frames.h"

namespace tavlet::compositor {
namespace {

// Output rows per band: even, so each band is whole chroma rows. A band's
// overlays are laid while its rows are still in cache.
constexpr uint32_t kBandRows = 32;

template <class Byte>
struct PlanesOf {
  Byte* y = nullptr;
  Byte* u = nullptr;
  Byte* v = nullptr;
  size_t y_stride = 0, c_stride = 0;
  uint32_t width = 0, height = 0, c_width = 0, c_height = 0;
};

template <class Byte>
PlanesOf<Byte> planes_of(Byte* frame, FrameSize size) {
  PlanesOf<Byte> p;
  p.width = size.width;
  p.height = size.height;
  p.c_width = (size.width + 1) / 2;
  p.c_height = (size.height + 1) / 2;
  p.y_stride = size.width;
  p.c_stride = p.c_width;
  p.y = frame;
  p.u = frame + p.y_stride * size.height;
  p.v = p.u + p.c_stride * p.c_height;
  return p;
}

int64_t floor_half(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// The part of a colour that goes into each plane, with libyuv's BT.601
// limited-range weights (those of bgra_to_yuv420), for channels 0..255:
// Y = 16 + luma(r, g, b), U = 128 + blue_difference, V = 128 + red_difference.
float luma_of(float r, float g, float b) { return (66 * r + 129 * g + 25 * b) / 256; }
float blue_difference(float r, float g, float b) { return (112 * b - 74 * g - 38 * r) / 256; }
float red_difference(float r, float g, float b) { return (112 * r - 94 * g - 18 * b) / 256; }

// What one output row holds of the card: the columns sampled whole
// [first, last], and [lo, hi) with any share of it (the edge columns beside).
struct RowSpan {
  int64_t first = 1, last = 0;
  int64_t lo = 0, hi = 0;
  CardRowColumns cols;
  float qy = 0;
};

struct FramePlanes {
  const FrameWork& w;
  PlanesOf<const uint8_t> source, still;
  PlanesOf<uint8_t> out;
  uint32_t visible_height = 0;  // source rows the samples may read
  int64_t chroma_x0 = 0, chroma_y0 = 0;

  RowSpan span(int64_t r) const {
    RowSpan s;
    if (r < w.rows.first || r > w.rows.last || w.columns.first > w.columns.last) return s;
    s.cols = w.c->card_rows.size() == w.c->height ? w.c->card_rows[size_t(r)] : card_row_columns(w.card, w.c->width, r);
    s.first = std::max(s.cols.inner, w.columns.first);
    s.last = std::min(s.cols.edge - 1, w.columns.last);
    s.lo = std::max(s.cols.inside, w.columns.first);
    s.hi = std::min(s.cols.outside, w.columns.last + 1);
    s.qy = card_row_q(w.card, r);
    return s;
  }

  float coverage(const RowSpan& s, int64_t x) const {
    if (x < s.lo || x >= s.hi) return 0;
    if (x >= s.cols.inner && x < s.cols.edge) return 1;
    return card_coverage(card_distance(w.card, x, s.qy));
  }

  // The source row pair of 16.16 position sy in a plane of `rows` rows.
  static std::pair<uint32_t, uint32_t> row_pair(int64_t sy, uint32_t rows) {
    const auto r0 = static_cast<uint32_t>(sy >> 16);
    return {r0, std::min(r0 + 1, rows - 1)};
  }
};

void copy_span(uint8_t* to, const uint8_t* from, int64_t first, int64_t end) {
  if (first < end) std::memcpy(to + first, from + first, size_t(end - first));
}

}  // namespace

YuvFrameComposer::YuvFrameComposer(std::shared_ptr<const Compositor> compositor)
    : c_(std::move(compositor)), overlays_(std::make_unique<OverlayCache>()) {
  source_size_ = {c_->source_width, c_->source_height};
  work_size_ = {c_->width, c_->height};
  still_.resize(yuv420_frame_bytes(work_size_));
  bgra_to_yuv420(c_->still, work_size_, still_);
}

YuvFrameComposer::~YuvFrameComposer() = default;

void YuvFrameComposer::compose(const FrameState& state, std::span<const uint8_t> source, std::span<uint8_t> out) {
  if (source.size() < yuv420_frame_bytes(source_size_) || out.size() < yuv420_frame_bytes(work_size_)) return;
  FrameWork w;
  const size_t source_bgra = size_t{source_size_.width} * source_size_.height * 4;
  const size_t work_bgra = size_t{work_size_.width} * work_size_.height * 4;
  if (!prepare_frame(*c_, state, source_bgra, work_bgra, nullptr, w, overlays_.get())) return;

  const FrameLayout& L = w.layout;
  FramePlanes f{w, planes_of(source.data(), source_size_), planes_of<const uint8_t>(still_.data(), work_size_),
                planes_of(out.data(), work_size_), std::max(c_->geometry.visible_height, 1u)};
  f.visible_height = std::min(f.visible_height, source_size_.height);
  const uint32_t chroma_rows = std::min((f.visible_height + 1) / 2, f.source.c_height);
  // A chroma sample stands for a 2 x 2 block: its centre in the source's
  // chroma plane is half of the block centre's place among the luma pixels,
  // less a quarter pixel (chroma pixel j covers luma pixels 2j and 2j + 1).
  f.chroma_x0 = floor_half(L.x0 + L.step / 2 - 32768);
  f.chroma_y0 = floor_half(L.y0 + L.step / 2 - 32768);
  const int64_t chroma_x_max = (int64_t{f.source.c_width} - 1) * 65536;
  const int64_t chroma_y_max = (int64_t{chroma_rows} - 1) * 65536;
  const bool sampling = w.columns.first <= w.columns.last;
  int64_t chroma_first = 0;
  if (sampling) {
    build_plane_walk(L.x0 + w.columns.first * L.step, L.step, w.columns.last - w.columns.first + 1, L.x_max,
                     luma_walk_);
    chroma_first = w.columns.first / 2;
    const int64_t chroma_last = std::min<int64_t>(w.columns.last / 2, f.out.c_width - 1);
    build_plane_walk(f.chroma_x0 + chroma_first * L.step, L.step, chroma_last - chroma_first + 1, chroma_x_max,
                     chroma_walk_);
    blended_.resize(std::max(blended_plane_values(luma_walk_), blended_plane_values(chroma_walk_)));
  }
  auto chroma_x = [&](int64_t cx) { return std::clamp<int64_t>(f.chroma_x0 + cx * L.step, 0, chroma_x_max); };
  auto chroma_y = [&](int64_t cy) { return std::clamp<int64_t>(f.chroma_y0 + cy * L.step, 0, chroma_y_max); };

  const uint32_t width = work_size_.width, height = work_size_.height;
  auto luma_row = [&](uint32_t r) {
    uint8_t* line = f.out.y + r * f.out.y_stride;
    const uint8_t* still = f.still.y + r * f.still.y_stride;
    const RowSpan s = f.span(r);
    const bool whole = s.first <= s.last;
    const int64_t sy = L.y0 + int64_t{r} * L.step;
    if (whole) {
      copy_span(line, still, 0, s.first);
      copy_span(line, still, s.last + 1, width);
      const auto [r0, r1] = FramePlanes::row_pair(sy, f.visible_height);
      blend_plane_rows(f.source.y + r0 * f.source.y_stride, f.source.y + r1 * f.source.y_stride,
                       static_cast<uint32_t>((sy >> 8) & 255), luma_walk_, blended_.data());
      sample_plane_row(blended_.data(), luma_walk_, size_t(s.first - w.columns.first), size_t(s.last - s.first + 1),
                       line + s.first);
    } else {
      copy_span(line, still, 0, width);
    }
    // The card's anti-aliased edge: the still layer (holding the card's own
    // edge) under the recording by the pixel's share of the card.
    for (int64_t x = s.lo; x < s.hi; ++x) {
      if (whole && x == s.first) x = s.last + 1;
      if (x >= s.hi) break;
      const float a = f.coverage(s, x);
      if (a <= 0) continue;
      const uint8_t v = sample_plane_point(f.source.y, f.source.y_stride, source_size_.width, f.visible_height,
                                           L.x0 + x * L.step, sy);
      line[x] = clamp_trunc_u8(float(still[x]) * (1 - a) + float(v) * a + 0.5f);
    }
  };

  auto chroma_row = [&](uint32_t cy) {
    const uint32_t r0 = 2 * cy, r1 = std::min(r0 + 1, height - 1);
    const RowSpan a = f.span(r0), b = r1 != r0 ? f.span(r1) : a;
    const int64_t first = std::max(a.first, b.first), last = std::min(a.last, b.last);
    // Chroma columns whose every pixel is sampled whole.
    int64_t c_lo = 1, c_hi = 0;
    if (first <= last) {
      c_lo = (first + 1) / 2;
      c_hi = last >= int64_t{width} - 1 ? int64_t{f.out.c_width} - 1 : (last + 1) / 2 - 1;
    }
    const int64_t csy = chroma_y(cy);
    const auto [s0, s1] = FramePlanes::row_pair(csy, chroma_rows);
    const auto fy = static_cast<uint32_t>((csy >> 8) & 255);
    for (int plane = 0; plane < 2; ++plane) {
      const uint8_t* src = plane == 0 ? f.source.u : f.source.v;
      uint8_t* line = (plane == 0 ? f.out.u : f.out.v) + cy * f.out.c_stride;
      const uint8_t* still = (plane == 0 ? f.still.u : f.still.v) + cy * f.still.c_stride;
      if (c_lo <= c_hi) {
        copy_span(line, still, 0, c_lo);
        copy_span(line, still, c_hi + 1, f.out.c_width);
        blend_plane_rows(src + s0 * f.source.c_stride, src + s1 * f.source.c_stride, fy, chroma_walk_,
                         blended_.data());
        sample_plane_row(blended_.data(), chroma_walk_, size_t(c_lo - chroma_first), size_t(c_hi - c_lo + 1),
                         line + c_lo);
      } else {
        copy_span(line, still, 0, f.out.c_width);
      }
    }
    // Blocks the card's edge crosses: the recording by the block's mean share.
    const int64_t lo = std::min(a.lo < a.hi ? a.lo : b.lo, b.lo < b.hi ? b.lo : a.lo);
    const int64_t hi = std::max(a.hi, b.hi);
    const int rows = r1 != r0 ? 2 : 1;
    for (int64_t cx = lo / 2; 2 * cx < hi; ++cx) {
      if (cx == c_lo && c_lo <= c_hi) cx = c_hi + 1;
      if (2 * cx >= hi) break;
      const int64_t x0 = 2 * cx, x1 = std::min<int64_t>(x0 + 1, width - 1);
      float share = f.coverage(a, x0) + (x1 != x0 ? f.coverage(a, x1) : 0);
      if (rows == 2) share += f.coverage(b, x0) + (x1 != x0 ? f.coverage(b, x1) : 0);
      share /= float(rows * (x1 != x0 ? 2 : 1));
      if (share <= 0) continue;
      for (int plane = 0; plane < 2; ++plane) {
        const uint8_t* src = plane == 0 ? f.source.u : f.source.v;
        uint8_t* line = (plane == 0 ? f.out.u : f.out.v) + cy * f.out.c_stride;
        const uint8_t* still = (plane == 0 ? f.still.u : f.still.v) + cy * f.still.c_stride;
        const uint8_t v = sample_plane_point(src, f.source.c_stride, f.source.c_width, chroma_rows, chroma_x(cx), csy);
        line[cx] = clamp_trunc_u8(float(still[cx]) * (1 - share) + float(v) * share + 0.5f);
      }
    }
  };

  // An overlay over the band's rows: premultiplied colour plus what it
  // leaves of the plane, luma per pixel and chroma per 2 x 2 block.
  auto lay_overlay = [&](const LaidSprite& laid, uint32_t band_first, uint32_t band_end) {
    const Sprite& s = *laid.sprite;
    const int64_t x0 = laid.x0, y0 = laid.y0;
    const int64_t top = std::max<int64_t>({y0, int64_t{band_first}, 0});
    const int64_t bottom = std::min<int64_t>(y0 + s.h, band_end);
    const int64_t left = std::max<int64_t>(x0, 0), right = std::min<int64_t>(x0 + s.w, width);
    if (top >= bottom || left >= right) return;
    auto pixel = [&](int64_t x, int64_t y) { return s.px.data() + size_t(((y - y0) * s.w + (x - x0)) * 4); };
    for (int64_t y = top; y < bottom; ++y) {
      uint8_t* line = f.out.y + size_t(y) * f.out.y_stride;
      for (int64_t x = left; x < right; ++x) {
        const float* p = pixel(x, y);
        const float alpha = p[3];
        if (alpha <= 0) continue;
        const float colour = 16 * alpha + luma_of(p[0] * 255, p[1] * 255, p[2] * 255);
        line[x] = nearest_byte(colour + float(line[x]) * (1 - alpha));
      }
    }
    for (int64_t cy = top / 2; 2 * cy < bottom; ++cy) {
      uint8_t* u = f.out.u + size_t(cy) * f.out.c_stride;
      uint8_t* v = f.out.v + size_t(cy) * f.out.c_stride;
      const int64_t y_end = std::min<int64_t>(2 * cy + 2, height);
      for (int64_t cx = left / 2; 2 * cx < right; ++cx) {
        const int64_t x_end = std::min<int64_t>(2 * cx + 2, width);
        float alpha = 0, blue = 0, red = 0;
        for (int64_t y = std::max<int64_t>(2 * cy, top); y < std::min(y_end, bottom); ++y)
          for (int64_t x = std::max<int64_t>(2 * cx, left); x < std::min(x_end, right); ++x) {
            const float* p = pixel(x, y);
            if (p[3] <= 0) continue;
            alpha += p[3];
            blue += blue_difference(p[0] * 255, p[1] * 255, p[2] * 255);
            red += red_difference(p[0] * 255, p[1] * 255, p[2] * 255);
          }
        if (alpha <= 0) continue;
        const float n = float((y_end - 2 * cy) * (x_end - 2 * cx));
        const float keep = 1 - alpha / n;
        u[cx] = nearest_byte((128 * alpha + blue) / n + float(u[cx]) * keep);
        v[cx] = nearest_byte((128 * alpha + red) / n + float(v[cx]) * keep);
      }
    }
  };

  // The bands run one after another on the calling thread. The export's
  // frame loop is a thread of its own beside the decoder's reader and the
  // encoder's writer, and one core composes a 1080p frame several times
  // faster than the encoder takes it; pool workers would only add their
  // spinning between frames, on the cores the encoder needs.
  for (uint32_t first = 0; first < height; first += kBandRows) {
    const uint32_t end = std::min(first + kBandRows, height);
    for (uint32_t r = first; r < end; ++r) luma_row(r);
    for (uint32_t cy = first / 2; cy < (end + 1) / 2; ++cy) chroma_row(cy);
    for (const LaidSprite& s : w.overlays) lay_overlay(s, first, end);
  }
}

}  // namespace tavlet::compositor
