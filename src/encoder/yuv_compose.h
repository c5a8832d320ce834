#pragma once
// The export's composition from yuv420p to yuv420p: the frame loop hands the
// decoded frame in the decoder's format and takes back the encoder's. It
// converts only the part of the source that the card samples, composes the
// frame in bands of rows and turns each band back into yuv420p while it is
// still in cache.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "encoder/compositor.h"
#include "encoder/export_timing.h"
#include "encoder/frame_sampling.h"

namespace tavlet::encoder {

class YuvFrameComposer {
 public:
  explicit YuvFrameComposer(std::shared_ptr<const Compositor> compositor);

  // `source` holds a yuv420p frame of the compositor's source size, `out`
  // receives one of its composed size: byte for byte what yuv420_to_bgra,
  // compose_frame and bgra_to_yuv420 make of it. Writes nothing when a buffer
  // is too short. One frame at a time.
  void compose(double t_ms, std::span<const uint8_t> source, std::span<uint8_t> out);

 private:
  std::shared_ptr<const Compositor> c_;
  FrameSize source_size_, work_size_;
  // Left unfilled: only what a frame writes first is ever read.
  std::unique_ptr<uint8_t[]> source_bgra_;  // the sampled part of each frame
  std::unique_ptr<uint8_t[]> work_bgra_;
  size_t source_bgra_bytes_ = 0, work_bgra_bytes_ = 0;
  ColumnWalk walk_;
};

}  // namespace tavlet::encoder
