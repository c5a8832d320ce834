#pragma once
// The background image of one export, built once at the work canvas size and
// copied under the recording in every frame. Every `bg_type` yields a full
// image: wallpaper pictures (with a gradient fallback), "solid", "custom", the
// fixed gradient presets, and a default radial gradient for any other name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavlet::compositor {

// BGRA, rows top to bottom without gaps, exactly width x height x 4 bytes
// (empty when either side is 0). Every generated pixel has alpha 255.
std::vector<uint8_t> build_background(uint32_t width, uint32_t height, std::string_view bg_type,
                                      std::string_view solid_color,
                                      const std::optional<std::vector<std::string>>& custom_gradient_colors);

// The same, looking wallpaper pictures up in `wallpaper_dirs` instead of the
// default folders (tests, tools).
std::vector<uint8_t> build_background_with_dirs(
    uint32_t width, uint32_t height, std::string_view bg_type, std::string_view solid_color,
    const std::optional<std::vector<std::string>>& custom_gradient_colors,
    std::span<const std::string> wallpaper_dirs);

// Every preset name the background picker offers, wallpapers first; for tools
// that show them all.
std::vector<std::string_view> background_preset_names();

}  // namespace tavlet::compositor
