/*
 * Converts whole yuv420p frames to and from BGRA by cutting them into 16-row bands that oneTBB's
 * parallel_for hands out, each band calling the row-level libyuv wrappers on its own rows.
 * planes_of gives the plane sizes and strides that both directions and yuv420_frame_bytes share,
 * and usable checks the sizes first, so a short buffer or an empty frame returns before any band
 * runs.
 */
#include "compositor/yuv_frames.h"

#include <algorithm>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace tavlet::compositor {
namespace {

// Rows per task: an even number, so every band starts on a chroma row.
constexpr uint32_t kBandRows = 16;

// Plane sizes of a packed yuv420p frame: for 5 x 3 pixels, y_stride 5 and y_bytes 15, c_stride 3
// and c_bytes 3 * 2 = 6, so a frame is 15 + 2 * 6 = 27 bytes.
struct Planes {
  size_t y_stride = 0;
  size_t c_stride = 0;
  size_t y_bytes = 0;
  size_t c_bytes = 0;
};

Planes planes_of(FrameSize size) {
  Planes p;
  p.y_stride = size.width;
  p.c_stride = (size_t{size.width} + 1) / 2;
  p.y_bytes = p.y_stride * size.height;
  // Chroma sizes round up, so an odd last row or column still gets its own chroma sample.
  p.c_bytes = p.c_stride * ((size_t{size.height} + 1) / 2);
  return p;
}

// Calls band(first_row, rows) for every band of the frame, in parallel.
template <class Band>
void for_each_band(FrameSize size, Band band) {
  // Bands are ceil(height / 16); for 1080 rows that is 68, and the last starts at 1072 and gets
  // min(16, 8) = 8 rows.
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
  // The BGRA size is checked by dividing down rather than by forming width * height * 4, which
  // cannot overflow.
  return yuv_have >= yuv420_frame_bytes(size) && bgra_have / 4 / size.width >= size.height;
}

}  // namespace

size_t yuv420_frame_bytes(FrameSize size) {
  const Planes p = planes_of(size);
  return p.y_bytes + 2 * p.c_bytes;
}

void yuv420_to_bgra(std::span<const uint8_t> yuv, FrameSize size, std::span<uint8_t> bgra) {
  if (!usable(size, yuv.size(), bgra.size())) return;
  const size_t stride = size_t{size.width} * 4;
  for_each_band(size, [&](uint32_t first, uint32_t rows) {
    yuv420_rows_to_bgra(yuv.data(), size, 0, first, size.width, rows, bgra.data() + first * stride);
  });
}

void bgra_to_yuv420(std::span<const uint8_t> bgra, FrameSize size, std::span<uint8_t> yuv) {
  if (!usable(size, yuv.size(), bgra.size())) return;
  const size_t stride = size_t{size.width} * 4;
  for_each_band(size, [&](uint32_t first, uint32_t rows) {
    bgra_rows_to_yuv420(bgra.data() + first * stride, size, first, rows, yuv.data());
  });
}

void yuv420_rows_to_bgra(const uint8_t* yuv, FrameSize size, uint32_t x, uint32_t y, uint32_t width,
                         uint32_t height, uint8_t* bgra_rows) {
  if (width == 0 || height == 0) return;
  const Planes p = planes_of(size);
  // y is even per the header's rule, so y / 2 is the chroma row that starts with luma row y.
  const size_t c_row = y / 2;
  // V follows U at exactly c_bytes further on, which gives the V pointer passed below.
  const uint8_t* u = yuv + p.y_bytes + c_row * p.c_stride + x / 2;
  // libyuv's "ARGB" is B, G, R, A in memory: the compositor's BGRA.
  libyuv::I420ToARGB(yuv + y * p.y_stride + x, int(p.y_stride), u, int(p.c_stride), u + p.c_bytes,
                     int(p.c_stride), bgra_rows + size_t{x} * 4, int(size.width * 4), int(width), int(height));
}

void bgra_rows_to_yuv420(const uint8_t* bgra_rows, FrameSize size, uint32_t first, uint32_t rows, uint8_t* yuv) {
  const Planes p = planes_of(size);
  // first is even, so first / 2 is the band's first chroma row; the band writes only its own rows
  // of each plane, so parallel bands never overlap.
  uint8_t* u = yuv + p.y_bytes + first / 2 * p.c_stride;
  libyuv::ARGBToI420(bgra_rows, int(size.width * 4), yuv + first * p.y_stride, int(p.y_stride), u,
                     int(p.c_stride), u + p.c_bytes, int(p.c_stride), int(size.width), int(rows));
}

}  // namespace tavlet::compositor
