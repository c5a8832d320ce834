#pragma once
// Expanding rings and discs drawn for a short time after each recorded click.
// They follow the camera: the centre pans and the size scales with it.
#include <cstdint>
#include <span>

#include "compositor/compositor.h"

namespace tavlet::compositor {

// Draws every click alive at `t_ms` into the BGRA frame `out` (width x
// height). `scale` is output pixels per source pixel; later clicks draw over
// earlier ones. Blended pixels get alpha 255; nothing else changes. Only the
// rows of `rows` are drawn (`out` holds them), each exactly as the whole
// frame's drawing would.
void draw_click_effects(std::span<const ClickPoint> clicks, double t_ms, float center_x, float center_y,
                        float scale, float source_width, float source_height, uint32_t width,
                        uint32_t height, const ClickEffectSettings& settings, std::span<uint8_t> out,
                        RowWindow rows = {});

}  // namespace tavlet::compositor
