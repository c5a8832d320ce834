#pragma once
// The constant gradient presets behind the background picker's names.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavlet::compositor {

struct GradientStop {
  float position = 0;
  // Width of the segment that starts here, rounded once from the decimal
  // difference (0.7 - 0.3 is 0.4f, not the difference of two rounded floats).
  float segment_width = 0;
  uint8_t red = 0, green = 0, blue = 0;
};

enum class GradientKind : uint8_t { None, Diagonal, Radial };

struct GradientPreset {
  std::string_view name;
  GradientKind kind = GradientKind::None;
  float center_x = 0, center_y = 0, radius = 0;  // radial only: fractions of W, H and W
  std::array<GradientStop, 4> stops{};
  uint8_t stop_count = 0;

  std::span<const GradientStop> stop_list() const { return {stops.data(), stop_count}; }
};

struct WallpaperPreset {
  std::string_view name;
  std::string_view file_name;
  GradientPreset fallback;
};

std::span<const WallpaperPreset> wallpaper_presets();
std::span<const GradientPreset> gradient_presets();
const GradientPreset& default_gradient();

}  // namespace tavlet::compositor
