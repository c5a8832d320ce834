#pragma once
// Wallpaper pictures of the background presets: decoded (JPEG or PNG), scaled
// to cover the canvas with a triangle filter and centre-cropped. Any failure
// gives nothing and the caller draws the preset's fallback gradient instead.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavlet::compositor {

// Larger pictures are refused before decoding: a wallpaper never needs more,
// and decoding one would hold gigabytes.
inline constexpr uint64_t kMaxWallpaperPixels = uint64_t{8192} * 8192;

// The folders searched for the pictures, each ending in '/': the ones beside
// the executable and in the installed data folder ("share/tavlet/wallpapers"
// beside "bin/", where `cmake --install` puts them), then the front end's tree
// for a program run from a build folder inside the source tree. The working
// folder is never searched.
std::vector<std::string> default_wallpaper_dirs();
// The same for an executable at `executable` (an absolute path).
std::vector<std::string> wallpaper_dirs_for(const std::filesystem::path& executable);

// Looks `file_name` up in `dirs` in order; the first path that exists (even a
// folder) is the only one tried. Result: width x height BGRA pixels with alpha
// 255, rows without gaps; 0 bytes when either side is 0.
std::optional<std::vector<uint8_t>> load_wallpaper_from(std::span<const std::string> dirs,
                                                        uint32_t width, uint32_t height,
                                                        std::string_view file_name);

inline std::optional<std::vector<uint8_t>> load_wallpaper(uint32_t width, uint32_t height,
                                                          std::string_view file_name) {
  const auto dirs = default_wallpaper_dirs();
  return load_wallpaper_from(dirs, width, height, file_name);
}

}  // namespace tavlet::compositor
