#pragma once
// Width and height of a frame in pixels.
#include <cstdint>

namespace tavlet::compositor {

struct FrameSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const FrameSize&) const = default;
};

}  // namespace tavlet::compositor
