#pragma once
// The background of one export, built once at the composed frame's size and
// copied under the card in every frame. It is the preview's background: the
// layers of the looks file painted over the whole 1920 x 1080 canvas, or a
// wallpaper picture covering it, of which the frame shows its part.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compositor/looks.h"

namespace tavlet::compositor {

// Where a composed frame lies on the preview's canvas: output pixel (X, Y)
// shows the canvas point (left + (X + 0.5) / scale, (Y + 0.5) / scale).
struct CanvasView {
  double left = 0;   // canvas x of the frame's left edge
  double scale = 1;  // output pixels per canvas pixel
};

// The layers in float colour, not premultiplied, over the pixel's current
// value: `rgb` holds red, green, blue 0..255 and is updated in place.
void paint_layers(std::span<const BackgroundLayer> layers, double canvas_x, double canvas_y, float* rgb);

// Columns [first, second) of one row that the caller paints over opaquely.
using ReplacedColumns = std::pair<uint32_t, uint32_t>;

// BGRA, rows top to bottom without gaps, exactly width x height x 4 bytes
// (empty when either side is 0). Every pixel has alpha 255. Where `replaced`
// names a row's columns, drawn layers are not worked out there (those pixels
// are left black); a wallpaper is copied whole.
std::vector<uint8_t> build_background(uint32_t width, uint32_t height, CanvasView view, std::string_view bg_type,
                                      std::string_view solid_color,
                                      const std::optional<std::vector<std::string>>& custom_gradient_colors,
                                      std::span<const ReplacedColumns> replaced = {});

// The same, looking wallpaper pictures up in `wallpaper_dirs` instead of the
// default folders (tests, tools).
std::vector<uint8_t> build_background_with_dirs(
    uint32_t width, uint32_t height, CanvasView view, std::string_view bg_type, std::string_view solid_color,
    const std::optional<std::vector<std::string>>& custom_gradient_colors,
    std::span<const std::string> wallpaper_dirs, std::span<const ReplacedColumns> replaced = {});

// Every background id the looks know: wallpapers, "solid", "custom", the
// drawn presets and "gradient" (the fallback look); for tools that show them all.
std::vector<std::string> background_ids();

}  // namespace tavlet::compositor
