#include "compositor/yuv_compose.h"

#include <algorithm>
#include <utility>

#include "compositor/frame_rows.h"
#include "compositor/overlays.h"
#include "compositor/yuv_frames.h"

namespace tavlet::compositor {
namespace {

// Output rows per band: even, so each band is whole chroma rows. Bands of 32
// rows at 1920 wide keep a band's source and composed rows within about half
// a megabyte, while the source rows that two bands share and both convert
// stay a small part of the work.
constexpr uint32_t kBandRows = 32;

// A band buffer grows at a worker's first bands and then keeps its size;
// what it held for an earlier band is never read.
void reserve_bytes(std::vector<uint8_t>& buffer, size_t bytes) {
  if (buffer.size() < bytes) buffer.resize(bytes);
}

}  // namespace

YuvFrameComposer::YuvFrameComposer(std::shared_ptr<const Compositor> compositor)
    : c_(std::move(compositor)), overlays_(std::make_unique<OverlayCache>()) {
  source_size_ = {c_->source_width, c_->source_height};
  work_size_ = {c_->width, c_->height};
}

YuvFrameComposer::~YuvFrameComposer() = default;

void YuvFrameComposer::compose(const FrameState& state, std::span<const uint8_t> source, std::span<uint8_t> out) {
  if (source.size() < yuv420_frame_bytes(source_size_) || out.size() < yuv420_frame_bytes(work_size_)) return;
  FrameWork w;
  const size_t source_bgra = size_t{source_size_.width} * source_size_.height * 4;
  const size_t work_bgra = size_t{work_size_.width} * work_size_.height * 4;
  if (!prepare_frame(*c_, state, source_bgra, work_bgra, walk_, w, overlays_.get())) return;

  // The bands run one after another on the calling thread. The export's
  // frame loop is a thread of its own beside the decoder's reader and the
  // encoder's writer, and one core composes a 1080p frame several times
  // faster than the encoder takes it; pool workers would only add their
  // spinning between frames, on the cores the encoder needs.
  const uint32_t height = work_size_.height;
  for (uint32_t first = 0; first < height; first += kBandRows) {
    const uint32_t end = std::min(first + kBandRows, height);
    // The source pixels this band samples, from an even row and column so
    // the chroma pairs stay whole. Nothing else of the band buffer is read.
    SourceView view;
    if (const SourceRect rect = sampled_source(w, first, end); rect.width > 0) {
      const uint32_t x = rect.x & ~1u, y = rect.y & ~1u;
      const uint32_t rows = rect.y + rect.height - y;
      reserve_bytes(band_source_, rows * w.source_stride);
      yuv420_rows_to_bgra(source.data(), source_size_, x, y, rect.x + rect.width - x, rows, band_source_.data());
      view = {band_source_.data(), y};
    }
    reserve_bytes(band_composed_, (end - first) * w.out_stride);
    for (uint32_t r = first; r < end; ++r)
      composite_frame_row(w, r, view, band_composed_.data() + (r - first) * w.out_stride);
    // The overlays change single pixels from their own values, so drawing
    // each band's rows apart gives the whole frame's pixels.
    draw_overlays(w, std::span(band_composed_.data(), (end - first) * w.out_stride), {first, end});
    bgra_rows_to_yuv420(band_composed_.data(), work_size_, first, end - first, out.data());
  }
}

}  // namespace tavlet::compositor
