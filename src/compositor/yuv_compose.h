#pragma once
// The export's composition from yuv420p to yuv420p: the frame loop hands the
// decoded frame in the decoder's format and takes back the encoder's. The
// frame is composed in bands of rows; each band converts only the source
// rows and columns that its card rows sample, composes into a small buffer
// and turns it back into yuv420p while all of it is in cache, so no whole
// BGRA picture is ever written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "compositor/compositor.h"
#include "compositor/frame_size.h"
#include "compositor/frame_sampling.h"

namespace tavlet::compositor {

struct OverlayCache;

class YuvFrameComposer {
 public:
  explicit YuvFrameComposer(std::shared_ptr<const Compositor> compositor);
  ~YuvFrameComposer();

  // `source` holds a yuv420p frame of the compositor's source size, `out`
  // receives one of its composed size: byte for byte what yuv420_to_bgra,
  // compose_frame and bgra_to_yuv420 make of it. Writes nothing when a buffer
  // is too short. One frame at a time, on the calling thread only.
  void compose(const FrameState& state, std::span<const uint8_t> source, std::span<uint8_t> out);

  const Compositor& compositor() const { return *c_; }

 private:
  std::shared_ptr<const Compositor> c_;
  FrameSize source_size_, work_size_;
  ColumnWalk walk_;
  // Frames come one at a time from one compositor: the overlays that stay
  // the same (pill, resting cursor, webcam tile's shadow) are drawn once.
  std::unique_ptr<OverlayCache> overlays_;
  // The band pictures; they grow once and are reused for every band.
  std::vector<uint8_t> band_source_, band_composed_;
};

}  // namespace tavlet::compositor
