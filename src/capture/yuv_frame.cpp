#include "capture/yuv_frame.h"

#include <libyuv/convert_from_argb.h>

namespace tavlet::capture {
namespace {

struct Planes {
  size_t y_bytes = 0;
  size_t c_stride = 0;
  size_t c_bytes = 0;
};

Planes planes_of(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return {};
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  Planes p;
  p.y_bytes = w * h;
  p.c_stride = (w + 1) / 2;
  p.c_bytes = p.c_stride * ((h + 1) / 2);
  return p;
}

}  // namespace

size_t yuv420p_frame_bytes(int32_t width, int32_t height) {
  const Planes p = planes_of(width, height);
  return p.y_bytes + 2 * p.c_bytes;
}

bool bgra_to_yuv420p(std::span<const std::byte> bgra, int32_t width, int32_t height, std::span<std::byte> yuv) {
  const Planes p = planes_of(width, height);
  if (p.y_bytes == 0 || bgra.size() / 4 < p.y_bytes || yuv.size() < p.y_bytes + 2 * p.c_bytes) return false;
  auto* y = reinterpret_cast<uint8_t*>(yuv.data());
  uint8_t* u = y + p.y_bytes;
  uint8_t* v = u + p.c_bytes;
  // libyuv's "ARGB" is B, G, R, A in memory; an odd last column or row makes
  // a chroma sample of its own, as FFmpeg's yuv420p layout expects.
  libyuv::ARGBToI420(reinterpret_cast<const uint8_t*>(bgra.data()), width * 4, y, width, u,
                     static_cast<int>(p.c_stride), v, static_cast<int>(p.c_stride), width, height);
  return true;
}

}  // namespace tavlet::capture
