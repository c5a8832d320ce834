#include "compositor/wallpaper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <stb_image.h>

#include "compositor/frame_math.h"

namespace tavlet::compositor {
namespace {

namespace fs = std::filesystem;

enum class ImageFormat : uint8_t { None, Jpeg, Png };

ImageFormat format_from_name(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return ImageFormat::None;
  std::string ext(file_name.substr(dot + 1));
  std::ranges::transform(ext, ext.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (ext == "jpg" || ext == "jpeg" || ext == "jfif") return ImageFormat::Jpeg;
  if (ext == "png" || ext == "apng") return ImageFormat::Png;
  return ImageFormat::None;
}

// stb picks its decoder from the data; the extension decides the format, so a
// file whose data is of the other format is refused as undecodable.
bool data_matches(ImageFormat format, const std::vector<uint8_t>& data) {
  static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (format == ImageFormat::Png)
    return data.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), data.begin());
  return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::optional<std::vector<uint8_t>> read_file(const fs::path& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t chunk[1 << 16];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) data.insert(data.end(), chunk, chunk + got);
  if (std::ferror(file.get())) return std::nullopt;
  return data;
}

struct StbImage {
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, &stbi_image_free};
  int width = 0, height = 0;
};

std::optional<StbImage> decode_rgba(const std::vector<uint8_t>& data) {
  if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const int size = static_cast<int>(data.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data.data(), size, &w, &h, &channels)) return std::nullopt;
  if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > kMaxWallpaperPixels) return std::nullopt;
  StbImage image;
  image.pixels.reset(stbi_load_from_memory(data.data(), size, &image.width, &image.height, &channels, 4));
  if (!image.pixels || image.width <= 0 || image.height <= 0) return std::nullopt;
  return image;
}

// The taps of one output sample of a triangle-filter pass from n inputs to m
// outputs: inputs first .. first + weights.size() - 1, weights summing to 1.
// Taps that would fall outside the picture are dropped and the rest
// renormalised (not clamped to the edge sample), as the preview draws it.
struct Taps {
  int64_t first = 0;
  std::vector<float> weights;
};

Taps triangle_taps(int64_t k, int64_t n, int64_t m) {
  const float ratio = static_cast<float>(n) / static_cast<float>(m);
  const float support = std::max(1.0f, ratio);
  const float centre = (static_cast<float>(k) + 0.5f) * ratio;
  Taps taps;
  taps.first = std::clamp<int64_t>(static_cast<int64_t>(std::floor(centre - support)), 0, n - 1);
  const int64_t last = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(centre + support)), taps.first + 1, n);
  float sum = 0;
  for (int64_t i = taps.first; i < last; ++i) {
    const float w = std::max(0.0f, 1.0f - std::abs(static_cast<float>(i) - (centre - 0.5f)) / support);
    taps.weights.push_back(w);
    sum += w;
  }
  // The nearest input always lies within the support, so the sum is positive.
  for (float& w : taps.weights) w /= sum;
  return taps;
}

uint8_t to_byte(float v) { return static_cast<uint8_t>(std::round(std::clamp(v, 0.0f, 255.0f))); }

// Resamples only the width x height window at (x0, y0) of the image scaled
// to nw x nh, so an extreme aspect ratio never asks for the whole cover image.
// Each output row is a vertical pass at full picture width (floats), then a
// horizontal pass of that row: the two passes in their order, one row held.
bool resample_window(const StbImage& image, int64_t nw, int64_t nh, int64_t x0, int64_t y0,
                     uint32_t width, uint32_t height, uint8_t* out) {
  const size_t iw = static_cast<size_t>(image.width);
  const uint8_t* src = image.pixels.get();
  std::vector<Taps> columns;
  columns.reserve(width);
  for (uint32_t x = 0; x < width; ++x) columns.push_back(triangle_taps(x0 + x, image.width, nw));
  std::vector<float> row(iw * 4);
  for (uint32_t y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0.0f);
    const Taps taps = triangle_taps(y0 + y, image.height, nh);
    for (size_t t = 0; t < taps.weights.size(); ++t) {
      const uint8_t* in = src + static_cast<size_t>(taps.first + static_cast<int64_t>(t)) * iw * 4;
      const float w = taps.weights[t];
      for (size_t i = 0; i < iw * 4; ++i) row[i] += w * static_cast<float>(in[i]);
    }
    uint8_t* px = out + size_t{y} * width * 4;
    for (const Taps& column : columns) {
      float sum[4] = {0, 0, 0, 0};
      for (size_t t = 0; t < column.weights.size(); ++t) {
        const float* in = row.data() + static_cast<size_t>(column.first + static_cast<int64_t>(t)) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += column.weights[t] * in[c];
      }
      for (int c = 0; c < 4; ++c) *px++ = to_byte(sum[c]);
    }
  }
  return true;
}

std::optional<std::vector<uint8_t>> cover_crop(const StbImage& image, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return std::vector<uint8_t>{};
  if (width > static_cast<uint32_t>(std::numeric_limits<int>::max() / 4) ||
      height > static_cast<uint32_t>(std::numeric_limits<int>::max()))
    return std::nullopt;
  const float iw = static_cast<float>(image.width), ih = static_cast<float>(image.height);
  const float s = std::max(static_cast<float>(width) / iw, static_cast<float>(height) / ih);
  const int64_t nw = round_i64(iw * s), nh = round_i64(ih * s);
  const int64_t x0 = std::max<int64_t>((nw - width) / 2, 0);
  const int64_t y0 = std::max<int64_t>((nh - height) / 2, 0);
  // Pixels the scaled image does not reach stay 0; the cover scale reaches all.
  const uint32_t ww = static_cast<uint32_t>(std::clamp<int64_t>(nw - x0, 0, width));
  const uint32_t wh = static_cast<uint32_t>(std::clamp<int64_t>(nh - y0, 0, height));

  std::vector<uint8_t> out(size_t{width} * height * 4, 0);
  const uint8_t* src = image.pixels.get();
  std::vector<uint8_t> window;
  size_t src_stride = size_t(image.width) * 4;
  if (nw != image.width || nh != image.height) {
    window.resize(size_t{ww} * wh * 4);
    if (ww > 0 && wh > 0 && !resample_window(image, nw, nh, x0, y0, ww, wh, window.data()))
      return std::nullopt;
    src = window.data();
    src_stride = size_t{ww} * 4;
  } else {
    src += size_t(y0) * src_stride + size_t(x0) * 4;
  }
  for (uint32_t y = 0; y < wh; ++y) {
    const uint8_t* in = src + y * src_stride;
    uint8_t* px = out.data() + size_t{y} * width * 4;
    for (uint32_t x = 0; x < ww; ++x, in += 4, px += 4) {
      px[0] = in[2];
      px[1] = in[1];
      px[2] = in[0];
      px[3] = 255;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> default_wallpaper_dirs() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return wallpaper_dirs_for(exe);
}

std::vector<std::string> wallpaper_dirs_for(const fs::path& exe) {
  const fs::path exe_dir = exe.parent_path();
  auto dir = [](const fs::path& p) { return p.lexically_normal().generic_string() + "/"; };
  std::vector<std::string> dirs = {dir(exe_dir / "wallpapers"),
                                   dir(exe_dir / ".." / "share" / "tavlet" / "wallpapers")};
  fs::path up = exe_dir;
  for (int level = 0; level < 4 && !up.empty(); ++level, up = up.parent_path()) {
    dirs.push_back(dir(up / "web" / "src" / "assets" / "wallpapers"));
    dirs.push_back(dir(up / "web" / "public" / "wallpapers"));
    if (up == up.root_path()) break;
  }
  return dirs;
}

std::optional<std::vector<uint8_t>> load_wallpaper_from(std::span<const std::string> dirs,
                                                        uint32_t width, uint32_t height,
                                                        std::string_view file_name) {
  for (const std::string& folder : dirs) {
    const fs::path path = folder + std::string(file_name);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) continue;
    // The first existing candidate is the only one tried.
    if (fs::is_directory(status)) return std::nullopt;
    const ImageFormat format = format_from_name(file_name);
    if (format == ImageFormat::None) return std::nullopt;
    const auto data = read_file(path);
    if (!data || !data_matches(format, *data)) return std::nullopt;
    const auto image = decode_rgba(*data);
    if (!image) return std::nullopt;
    return cover_crop(*image, width, height);
  }
  return std::nullopt;
}

}  // namespace tavlet::compositor
