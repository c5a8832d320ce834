/*
 * Builds the fixed wallpaper and gradient preset tables from compact stop lists. make() turns each
 * (position, 0xRRGGBB) spec into a GradientStop, splitting the colour into bytes and storing the
 * distance to the next stop. diagonal and radial only fix the kind and geometry; a wallpaper pairs
 * a file name with a diagonal gradient of the same name. Each table is a function-local static
 * built on first call, so the spans returned stay valid for the program's lifetime.
 */
#include "compositor/background_presets.h"

#include <initializer_list>
#include <vector>

namespace tavlet::compositor {
namespace {

struct StopSpec {
  double position;
  uint32_t rgb;  // 0xRRGGBB
};

// Specs beyond the capacity of preset.stops are dropped, and stop_count counts only copied stops.
// Segment widths for 0, 0.35, 0.7 and 1 are 0.35, 0.35, 0.3 and 0; the last stop is always 0.
GradientPreset make(std::string_view name, GradientKind kind, double cx, double cy, double r,
                    std::initializer_list<StopSpec> specs) {
  GradientPreset preset{.name = name, .kind = kind, .center_x = static_cast<float>(cx),
                        .center_y = static_cast<float>(cy), .radius = static_cast<float>(r)};
  const StopSpec* spec = specs.begin();
  for (size_t i = 0; i < specs.size() && i < preset.stops.size(); ++i) {
    GradientStop& stop = preset.stops[i];
    stop.position = static_cast<float>(spec[i].position);
    stop.segment_width =
        i + 1 < specs.size() ? static_cast<float>(spec[i + 1].position - spec[i].position) : 0.0f;
    // The cast to uint8_t keeps the low byte after each shift, giving red, green and blue.
    stop.red = static_cast<uint8_t>(spec[i].rgb >> 16);
    stop.green = static_cast<uint8_t>(spec[i].rgb >> 8);
    stop.blue = static_cast<uint8_t>(spec[i].rgb);
    ++preset.stop_count;
  }
  return preset;
}

GradientPreset diagonal(std::string_view name, std::initializer_list<StopSpec> specs) {
  // Diagonal presets carry zero centre and radius.
  return make(name, GradientKind::Diagonal, 0, 0, 0, specs);
}

GradientPreset radial(std::string_view name, double cx, double cy, double r,
                      std::initializer_list<StopSpec> specs) {
  return make(name, GradientKind::Radial, cx, cy, r, specs);
}

WallpaperPreset wallpaper(std::string_view name, std::string_view file_name,
                          std::initializer_list<StopSpec> specs) {
  return {name, file_name, diagonal(name, specs)};
}

const std::vector<WallpaperPreset>& wallpapers() {
  // C++ guarantees this static is initialised once, even when the first calls come from several
  // threads.
  static const std::vector<WallpaperPreset> table = {
      wallpaper("silk_amber", "amber_silk.jpg",
                {{0, 0xfed7aa}, {0.35, 0xf59e0b}, {0.7, 0xd97706}, {1, 0x9a3412}}),
      wallpaper("silk_azure", "azure_chiffon.jpg",
                {{0, 0xbae6fd}, {0.3, 0x38bdf8}, {0.7, 0x0284c7}, {1, 0x0f172a}}),
      wallpaper("silk_dunes", "dusk_dunes.jpg",
                {{0, 0xfb923c}, {0.3, 0xe11d48}, {0.65, 0x4338ca}, {1, 0x0f172a}}),
      wallpaper("silk_vortex", "prismatic_vortex.jpg",
                {{0, 0xf43f5e}, {0.33, 0xa855f7}, {0.66, 0xf97316}, {1, 0x1e1b4b}}),
      wallpaper("silk_violet", "violet_orchid.jpg",
                {{0, 0xc084fc}, {0.33, 0x9333ea}, {0.66, 0xfed7aa}, {1, 0x3b0764}}),
      wallpaper("silk_crimson", "crimson_flow.jpg",
                {{0, 0xe11d48}, {0.3, 0x9f1239}, {0.65, 0x0f172a}, {1, 0x020617}}),
      wallpaper("winter_azure", "winter_azure.jpg",
                {{0, 0x0369a1}, {0.5, 0x0ea5e9}, {1, 0xf8fafc}}),
      wallpaper("winter_clouds", "winter_clouds.jpg",
                {{0, 0x0284c7}, {0.35, 0x38bdf8}, {0.7, 0xe0f2fe}, {1, 0xffffff}}),
  };
  return table;
}

const std::vector<GradientPreset>& gradients() {
  static const std::vector<GradientPreset> table = {
      radial("mesh", 0.25, 0.25, 0.85,
             {{0, 0xf43f5e}, {0.35, 0xa855f7}, {0.75, 0x38bdf8}, {1, 0x09090b}}),
      radial("aurora", 0.2, 0.2, 0.8, {{0, 0xec4899}, {0.5, 0x8b5cf6}, {1, 0x0f172a}}),
      radial("cosmic", 0.3, 0.3, 0.85,
             {{0, 0xc084fc}, {0.4, 0xf472b6}, {0.8, 0x312e81}, {1, 0x0f172a}}),
      radial("carbon", 0.5, 0.5, 0.8, {{0, 0x27272a}, {0.5, 0x18181b}, {1, 0x09090b}}),
      radial("deep_space", 0.3, 0.3, 0.9, {{0, 0x1e1b4b}, {0.5, 0x0f172a}, {1, 0x020617}}),
      diagonal("ocean", {{0, 0x00c6ff}, {0.5, 0x0072ff}, {1, 0x0f172a}}),
      diagonal("peach", {{0, 0xfed7aa}, {0.5, 0xfb923c}, {1, 0xc2410c}}),
      diagonal("lilac", {{0, 0xfbcfe8}, {0.5, 0xc084fc}, {1, 0x6366f1}}),
      diagonal("sunset", {{0, 0xff7e5f}, {0.5, 0xfeb47b}, {1, 0x764ba2}}),
      diagonal("sonoma", {{0, 0x38bdf8}, {0.5, 0xfbbf24}, {1, 0xf43f5e}}),
      diagonal("emerald", {{0, 0x10b981}, {0.5, 0x059669}, {1, 0x064e3b}}),
      diagonal("ventura", {{0, 0xf97316}, {0.5, 0xe11d48}, {1, 0x4c0519}}),
      diagonal("midnight", {{0, 0x1f2937}, {0.5, 0x111827}, {1, 0x030712}}),
      diagonal("obsidian", {{0, 0x18181b}, {0.5, 0x0c0a09}, {1, 0x000000}}),
      diagonal("opal_pearl", {{0, 0xfbcfe8}, {0.5, 0xbae6fd}, {1, 0xddd6fe}}),
      diagonal("studio_gray", {{0, 0x3f3f46}, {0.5, 0x18181b}, {1, 0x09090b}}),
      diagonal("golden_hour", {{0, 0xf59e0b}, {0.5, 0xef4444}, {1, 0x7c3aed}}),
      diagonal("neon_matrix", {{0, 0x064e3b}, {0.5, 0x059669}, {1, 0x34d399}}),
      diagonal("azure_waves", {{0, 0x38bdf8}, {0.5, 0x0284c7}, {1, 0x0f172a}}),
      diagonal("coral_flame", {{0, 0xfb7185}, {0.5, 0xe11d48}, {1, 0x4c0519}}),
      diagonal("neon_crimson", {{0, 0x06b6d4}, {0.5, 0xe11d48}, {1, 0x020617}}),
      diagonal("emerald_silk", {{0, 0x34d399}, {0.5, 0x059669}, {1, 0x022c22}}),
      diagonal("golden_petals", {{0, 0xfde047}, {0.5, 0xf59e0b}, {1, 0x451a03}}),
      diagonal("pastel_meadow", {{0, 0xfbcfe8}, {0.5, 0x86efac}, {1, 0x3b82f6}}),
      diagonal("twilight_waves", {{0, 0x818cf8}, {0.5, 0x4338ca}, {1, 0x0f172a}}),
      diagonal("sunset_ribbons", {{0, 0x38bdf8}, {0.5, 0xfb7185}, {1, 0x7c2d12}}),
      diagonal("sequoia", {{0, 0xff5e3a}, {0.35, 0xff2a6d}, {0.7, 0x9b1fe9}, {1, 0x1b003a}}),
      diagonal("big_sur", {{0, 0x06b6d4}, {0.35, 0x3b82f6}, {0.7, 0x9333ea}, {1, 0xf43f5e}}),
      diagonal("cyberpunk", {{0, 0x00f2fe}, {0.35, 0x4facfe}, {0.7, 0x7f00ff}, {1, 0x09090b}}),
      diagonal("silver_silk", {{0, 0xf8fafc}, {0.35, 0x94a3b8}, {0.7, 0x64748b}, {1, 0xf1f5f9}}),
      diagonal("prism_aurora", {{0, 0xec4899}, {0.33, 0xfacc15}, {0.66, 0x06b6d4}, {1, 0x7c3aed}}),
      diagonal("midnight_silk", {{0, 0x334155}, {0.35, 0x0f172a}, {0.7, 0x1e293b}, {1, 0x020617}}),
  };
  return table;
}

}  // namespace

// The spans view the static tables, which are never changed.
std::span<const WallpaperPreset> wallpaper_presets() { return wallpapers(); }
std::span<const GradientPreset> gradient_presets() { return gradients(); }

const GradientPreset& default_gradient() {
  // The fallback preset is named "gradient", the same id that background_ids lists last.
  static const GradientPreset preset = radial(
      "gradient", 0.35, 0.3, 0.95, {{0, 0x38bdf8}, {0.45, 0x6366f1}, {0.85, 0x1e1b4b}, {1, 0x07070a}});
  return preset;
}

}  // namespace tavlet::compositor
