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
  return yuv_have >= yuv420_frame_bytes(size) && bgra_have / 4 / size.width >= size.height;
}

}  // namespace

size_t yuv420_frame_bytes(FrameSize size) {
  const Planes p = planes_of(size);
  return p.y_bytes + 2 * p.c_bytes;
}

void yuv420_to_bgra(std::span<const uint8_t> yuv, FrameSize size, std::span<uint8_t> bgra) {
  if (!usable(size, yuv.size(), bgra.size())) return;
  const Planes p = planes_of(size);
  const uint8_t* y = yuv.data();
  const uint8_t* u = y + p.y_bytes;
  const uint8_t* v = u + p.c_bytes;
  const size_t stride = size_t{size.width} * 4;
  // libyuv's "ARGB" is B, G, R, A in memory: the compositor's BGRA.
  for_each_band(size, [&](uint32_t first, uint32_t rows) {
    const size_t c_row = first / 2;
    libyuv::I420ToARGB(y + first * p.y_stride, int(p.y_stride), u + c_row * p.c_stride, int(p.c_stride),
                       v + c_row * p.c_stride, int(p.c_stride), bgra.data() + first * stride, int(stride),
                       int(size.width), int(rows));
  });
}

void bgra_to_yuv420(std::span<const uint8_t> bgra, FrameSize size, std::span<uint8_t> yuv) {
  if (!usable(size, yuv.size(), bgra.size())) return;
  const Planes p = planes_of(size);
  uint8_t* y = yuv.data();
  uint8_t* u = y + p.y_bytes;
  uint8_t* v = u + p.c_bytes;
  const size_t stride = size_t{size.width} * 4;
  for_each_band(size, [&](uint32_t first, uint32_t rows) {
    const size_t c_row = first / 2;
    libyuv::ARGBToI420(bgra.data() + first * stride, int(stride), y + first * p.y_stride, int(p.y_stride),
                       u + c_row * p.c_stride, int(p.c_stride), v + c_row * p.c_stride, int(p.c_stride),
                       int(size.width), int(rows));
  });
}

}  // namespace tavlet::encoder
