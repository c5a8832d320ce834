/*
 * Converts frames between tightly packed yuv420p planes and 4-byte BGRA pixels with libyuv,
 * splitting the rows into 16-row bands that oneTBB converts in parallel. planes_of gives the plane
 * layout that every entry point indexes by. usable guards the two whole-frame calls. The rect and
 * row helpers take raw pointers, so a caller can convert just part of a frame into or out of
 * buffers it keeps.
 */
#include "encoder/yuv_frames.h"

#include <algorithm>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace tavlet::encoder {
namespace {

// Rows per task: an even number, so every band starts on a chroma row.
constexpr uint32_t kBandRows = 16;

struct Planes {
  size_t y_stride = 0;
  size_t c_stride = 0;
  size_t y_bytes = 0;
  size_t c_bytes = 0;
};

// Chroma is half size rounded up on both axes: a 1921x1081 frame has luma stride 1921 and
// 1921*1081 luma bytes, and chroma stride 961 with 961*541 bytes per chroma plane.
Planes planes_of(FrameSize size) {
  Planes p;
  p.y_stride = size.width;
  p.c_stride = (size_t{size.width} + 1) / 2;
  p.y_bytes = p.y_stride * size.height;
  p.c_bytes = p.c_stride * ((size_t{size.height} + 1) / 2);
  return p;
}

// Calls band(first_row, rows) for every band of the frame, in parallel.
template <class Band>
void for_each_band(FrameSize size, Band band) {
  // Rounds up, so a 1080-row frame gives 68 bands and the last one, starting at row 1072, gets
  // only 8 rows.
  const uint32_t bands = (size.height + kBandRows - 1) / kBandRows;
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, bands), [&](const tbb::blocked_range<uint32_t>& range) {
    for (uint32_t b = range.begin(); b != range.end(); ++b) {
      const uint32_t first = b * kBandRows;
      band(first, std::min(kBandRows, size.height - first));
    }
  });
}

bool usable(FrameSize size, size_t yuv_have, size_t bgra_have) {
  if (size.width == 0 || size.height == 0) return false;
  // Dividing the BGRA size, instead of multiplying width by height by 4, keeps the check free of
  // overflow; zero sizes are refused first because the division needs a nonzero width.
  return yuv_have >= yuv420_frame_bytes(size) && bgra_have / 4 / size.width >= size.height;
}

}  // namespace

size_t yuv420_frame_bytes(FrameSize size) {
  const Planes p = planes_of(size);
  return p.y_bytes + 2 * p.c_bytes;
}

void yuv420_to_bgra(std::span<const uint8_t> yuv, FrameSize size, std::span<uint8_t> bgra) {
  if (!usable(size, yuv.size(), bgra.size())) return;
  // libyuv's "ARGB" is B, G, R, A in memory: the compositor's BGRA.
  yuv420_rect_to_bgra(yuv.data(), size, 0, 0, size.width, size.height, bgra.data());
}

void bgra_to_yuv420(std::span<const uint8_t> bgra, FrameSize size, std::span<uint8_t> yuv) {
  if (!usable(size, yuv.size(), bgra.size())) return;
  for_each_band(size, [&](uint32_t first, uint32_t rows) {
    bgra_rows_to_yuv420(bgra.data(), size, first, rows, yuv.data());
  });
}

void yuv420_rect_to_bgra(const uint8_t* yuv, FrameSize size, uint32_t x, uint32_t y, uint32_t width,
                         uint32_t height, uint8_t* bgra) {
  if (width == 0 || height == 0) return;
  const Planes p = planes_of(size);
  const uint8_t* luma = yuv + x;
  // Chroma holds one sample per two columns, so column x maps to x/2; compose rounds x down to
  // even and yuv420_to_bgra passes 0, so no pair is split.
  const uint8_t* u = yuv + p.y_bytes + x / 2;
  const uint8_t* v = u + p.c_bytes;
  const size_t stride = size_t{size.width} * 4;
  uint8_t* out = bgra + size_t{x} * 4;
  const uint32_t bands = (height + kBandRows - 1) / kBandRows;
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, bands), [&](const tbb::blocked_range<uint32_t>& range) {
    for (uint32_t b = range.begin(); b != range.end(); ++b) {
      const uint32_t first = y + b * kBandRows;
      const uint32_t rows = std::min(kBandRows, y + height - first);
      // Bands start at y plus multiples of 16, so with an even y each band begins on the first row
      // of a chroma pair and first/2 is that pair's chroma row.
      const size_t c_row = first / 2;
      libyuv::I420ToARGB(luma + first * p.y_stride, int(p.y_stride), u + c_row * p.c_stride, int(p.c_stride),
                         v + c_row * p.c_stride, int(p.c_stride), out + first * stride, int(stride), int(width),
                         int(rows));
    }
  });
}

void bgra_rows_to_yuv420(const uint8_t* bgra, FrameSize size, uint32_t first, uint32_t rows, uint8_t* yuv) {
  const Planes p = planes_of(size);
  uint8_t* y = yuv;
  uint8_t* u = y + p.y_bytes;
  uint8_t* v = u + p.c_bytes;
  const size_t stride = size_t{size.width} * 4;
  // Every banded caller passes a multiple of 16 as first, so each band writes its own luma and
  // chroma rows and parallel bands never touch the same bytes.
  const size_t c_row = first / 2;
  libyuv::ARGBToI420(bgra + first * stride, int(stride), y + first * p.y_stride, int(p.y_stride),
                     u + c_row * p.c_stride, int(p.c_stride), v + c_row * p.c_stride, int(p.c_stride),
                     int(size.width), int(rows));
}

}  // namespace tavlet::encoder
