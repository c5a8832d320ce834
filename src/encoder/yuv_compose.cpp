#include "encoder/yuv_compose.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "encoder/frame_rows.h"
#include "encoder/yuv_frames.h"

namespace tavlet::encoder {
namespace {

// Rows per task; even, so each band is whole chroma rows.
constexpr uint32_t kBandRows = 16;

}  // namespace

YuvFrameComposer::YuvFrameComposer(std::shared_ptr<const Compositor> compositor) : c_(std::move(compositor)) {
  source_size_ = {c_->source_width, c_->source_height};
  work_size_ = {c_->width, c_->height};
  source_bgra_bytes_ = size_t{source_size_.width} * source_size_.height * 4;
  work_bgra_bytes_ = size_t{work_size_.width} * work_size_.height * 4;
  source_bgra_ = std::make_unique_for_overwrite<uint8_t[]>(source_bgra_bytes_);
  work_bgra_ = std::make_unique_for_overwrite<uint8_t[]>(work_bgra_bytes_);
}

void YuvFrameComposer::compose(double t_ms, std::span<const uint8_t> source, std::span<uint8_t> out) {
  if (source.size() < yuv420_frame_bytes(source_size_) || out.size() < yuv420_frame_bytes(work_size_)) return;
  FrameWork w;
  const std::span<uint8_t> work_bgra(work_bgra_.get(), work_bgra_bytes_);
  if (!prepare_frame(*c_, t_ms, std::span(source_bgra_.get(), source_bgra_bytes_), work_bgra, walk_, w)) return;

  // Rows and columns that no sample reads stay as they were: the rows never
  // look at them. Starting on even ones keeps the chroma pairs whole.
  const SourceRect rect = sampled_source(w);
  if (rect.width > 0) {
    const uint32_t x = rect.x & ~1u, y = rect.y & ~1u;
    yuv420_rect_to_bgra(source.data(), source_size_, x, y, rect.x + rect.width - x, rect.y + rect.height - y,
                        source_bgra_.get());
  }

  const uint32_t height = work_size_.height;
  const uint32_t bands = (height + kBandRows - 1) / kBandRows;
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, bands), [&](const tbb::blocked_range<uint32_t>& range) {
    for (uint32_t b = range.begin(); b != range.end(); ++b) {
      const uint32_t first = b * kBandRows;
      const uint32_t end = std::min(first + kBandRows, height);
      for (uint32_t r = first; r < end; ++r) composite_frame_rows(w, r);
      // The overlays change single pixels from their own values, so drawing
      // each band's rows apart gives the whole frame's pixels.
      draw_overlays(w, t_ms, work_bgra, {first, end});
      bgra_rows_to_yuv420(work_bgra.data(), work_size_, first, end - first, out.data());
    }
  });
}

}  // namespace tavlet::encoder
