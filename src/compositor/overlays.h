#pragma once
// The overlays of a frame, each drawn as the preview draws it into a small
// picture of its own, in the preview's order: cursor, click effect, webcam
// tile, keystroke pill. Built once per frame before its rows are composed;
// each band of rows then lays them over its share.
#include <vector>

#include "compositor/compositor.h"
#include "compositor/paint.h"

namespace tavlet::compositor {

// The frame's overlays in drawing order; empty pictures are left out.
std::vector<Sprite> frame_overlays(const Compositor& c, const FrameState& state);

}  // namespace tavlet::compositor
