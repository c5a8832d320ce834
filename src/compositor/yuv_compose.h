#pragma once
// The export's composition from yuv420p to yuv420p: the frame loop hands the
// decoded frame in the decoder's format and takes back the encoder's. The
// card is composed in the planes themselves: the still layer is kept as
// yuv420p and copied, the recording is sampled per plane (Y at full size, U
// and V at half size, with the same bilinear maths as the BGRA composer), the
// card's anti-aliased edge and the overlays are blended per plane. BT.601 is
// affine, so blending the planes gives what blending the colours and then
// converting gives, up to rounding and to the chroma of 2 x 2 blocks that an
// edge crosses.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "compositor/compositor.h"
#include "compositor/frame_size.h"
#include "compositor/frame_sampling.h"
#include "compositor/plane_sampling.h"

namespace tavlet::compositor {

struct OverlayCache;

class YuvFrameComposer {
 public:
  explicit YuvFrameComposer(std::shared_ptr<const Compositor> compositor);
  ~YuvFrameComposer();

  // `source` holds a yuv420p frame of the compositor's source size, `out`
  // receives one of its composed size: what yuv420_to_bgra, compose_frame and
  // bgra_to_yuv420 make of it, within a few levels. Writes nothing when a
  // buffer is too short. One frame at a time, on the calling thread only.
  void compose(const FrameState& state, std::span<const uint8_t> source, std::span<uint8_t> out);

  const Compositor& compositor() const { return *c_; }

 private:
  std::shared_ptr<const Compositor> c_;
  FrameSize source_size_, work_size_;
  // The still layer (background, card shadows, card) as yuv420p.
  std::vector<uint8_t> still_;
  PlaneWalk luma_walk_, chroma_walk_;
  // Frames come one at a time from one compositor: the overlays that stay
  // the same (pill, resting cursor, webcam tile's shadow) are drawn once.
  std::unique_ptr<OverlayCache> overlays_;
  std::vector<uint16_t> blended_;
  std::vector<float> coverage_;
};

}  // namespace tavlet::compositor
