#pragma once
// The cursor redrawn on every composed frame, at a fixed size on the output
// (it follows pan and zoom with its position only), in the chosen style.
#include <cstdint>
#include <span>

#include "compositor/compositor.h"

namespace tavlet::compositor {

// Paints the cursor at its position for `t_ms` into the BGRA frame `out`
// (compositor width x height). Changes only blue, green and red bytes.
// Draws nothing without mouse samples or with the style "none". Only the rows
// of `rows` are drawn (`out` holds them), each exactly as the whole frame's
// drawing would.
void draw_cursor(const Compositor& c, double t_ms, const CameraState& camera, float scale,
                 std::span<uint8_t> out, RowWindow rows = {});

}  // namespace tavlet::compositor
