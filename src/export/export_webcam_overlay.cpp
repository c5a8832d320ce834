/*
 * Builds the FFmpeg filter graph that overlays the webcam on the exported video, together with the
 * PNG images that graph loads. place_webcam sizes and positions the tile relative to a 1920-wide
 * reference. The *_scanlines functions turn shape_distance's signed distance into mask, border,
 * shadow and gloss rows for write_rgba_png. build_webcam_graph writes those files into the session
 * directory, then chains movie sources, alphamerge and overlay filters over input 0 (the screen)
 * and input 1 (the webcam) into the label v_out, so the files must exist at their paths before the
 * graph runs.
 */
#include "export/export_webcam_overlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "export/png_writer.h"
#include "tools/ffmpeg_args.h"

namespace tavlet::exporter {
namespace {

// NaN and values at or below 0 give 0, values past the range saturate, the rest truncate.
uint32_t sat_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(v);
}
uint8_t coverage_byte(float c) {
  return static_cast<uint8_t>(std::clamp(std::round(c * 255.0f), 0.0f, 255.0f));
}
// Any other shape value gives an unmasked square tile.
bool is_masked(std::string_view shape) {
  return shape == "squircle" || shape == "rounded" || shape == "circle";
}

template <class PixelFn>
std::vector<uint8_t> draw(uint32_t side, PixelFn pixel) {
  std::vector<uint8_t> out;
  out.reserve(size_t(side) * (side * 4 + 1));
  for (uint32_t j = 0; j < side; ++j) {
    out.push_back(0);
    for (uint32_t i = 0; i < side; ++i) {
      auto px = pixel(i, j);
      out.insert(out.end(), px.begin(), px.end());
    }
  }
  return out;
}

std::string session_file(const OfflineExportConfig& c, const char* name) {
  return c.session_dir + "/" + name;
}

}  // namespace

// Config values are in 1920-wide pixels scaled by ow/1920; size is clamped to 48..min(ow, oh).
// With 1920x1080 and defaults: size 110, margin 48, x = round(0.88*(1824-110)+48) = 1556, y =
// round(0.85*(984-110)+48) = 791.
WebcamPlacement place_webcam(const OfflineExportConfig& c, uint32_t ow, uint32_t oh) {
  WebcamPlacement p;
  p.scale = float(ow) / 1920.0f;
  const uint32_t raw = sat_u32(std::round(float(c.webcam_size.value_or(110)) * p.scale));
  p.size = std::clamp<uint32_t>(raw, 48, std::max<uint32_t>(48, std::min(ow, oh)));
  p.margin = std::round(float(c.padding.value_or(48)) * p.scale);
  const float px = std::clamp(c.webcam_position_x.value_or(0.88f), 0.0f, 1.0f);
  const float py = std::clamp(c.webcam_position_y.value_or(0.85f), 0.0f, 1.0f);
  const float fsize = float(p.size);
  const float x = std::round(px * (std::max(float(ow) - 2 * p.margin, fsize) - fsize) + p.margin);
  const float y = std::round(py * (std::max(float(oh) - 2 * p.margin, fsize) - fsize) + p.margin);
  // Keeps the tile inside the frame; a tile as large as the frame pins to 0.
  const float max_x = ow > p.size ? float(ow - p.size) : 0.0f;
  const float max_y = oh > p.size ? float(oh - p.size) : 0.0f;
  p.x = sat_u32(std::clamp(x, 0.0f, max_x));
  p.y = sat_u32(std::clamp(y, 0.0f, max_y));
  return p;
}

// After trimming and dropping leading '#', three hex pairs are read; a missing or invalid pair
// gives 255, so "#ff8000" is (255,128,0) and "abc" is (171,255,255).
Rgb parse_border_color(std::string_view text) {
  const auto* ws = " \t\r\n\f\v";
  const size_t b = text.find_first_not_of(ws);
  text = b == std::string_view::npos ? std::string_view{}
                                     : text.substr(b, text.find_last_not_of(ws) - b + 1);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  auto pair = [&](size_t at) -> uint8_t {
    if (text.size() < at + 2) return 255;
    std::string_view p = text.substr(at, 2);
    // from_chars takes no sign, so a leading '+' is dropped and the single digit left is parsed
    // alone.
    if (p.front() == '+') p.remove_prefix(1);
    unsigned v = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v, 16);
    if (ec != std::errc{} || end != p.data() + p.size() || p.empty()) return 255;
    return static_cast<uint8_t>(v);
  };
  return {pair(0), pair(2), pair(4)};
}

uint32_t border_width_px(const OfflineExportConfig& c, float scale) {
  uint32_t w = sat_u32(std::round(float(c.webcam_border_width.value_or(4)) * scale));
  w = std::min<uint32_t>(w, 32);
  // Default 4 at the reference scale, capped at 32 and never below 1 pixel.
  return w == 0 ? 1 : w;
}

// Signed distance from pixel (i, j)'s centre to the shape's edge, negative inside; o shifts the
// shape so it sits centred in a canvas padded by o on each side. Rounded and squircle use a
// rounded square with corner radius 15% or 30% of the side, at least 4 px; other shapes give 0
// everywhere.
float shape_distance(std::string_view shape, uint32_t size, uint32_t o, uint32_t i, uint32_t j) {
  const float half = float(size) / 2.0f;
  const float px = float(i) + 0.5f - float(o) - half;
  const float py = float(j) + 0.5f - float(o) - half;
  if (shape == "circle") return std::sqrt(px * px + py * py) - half;
  if (shape == "rounded" || shape == "squircle") {
    const float k = shape == "rounded" ? 0.15f : 0.3f;
    const float r = std::max(std::round(k * float(size)), 4.0f);
    const float qx = std::abs(px) - half + r, qy = std::abs(py) - half + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
  }
  return 0.0f;
}

// Polynomial approximation on |v|, with the sign restored for negative v.
float erf_approx(float v) {
  const float a = std::abs(v);
  const float t = 1.0f / (1.0f + 0.3275911f * a);
  const float y =
      1.0f - t * (0.2548296f + t * (-0.28449675f + t * (1.4214137f + t * (-1.4531519f +
                                                                          t * 1.0614054f)))) *
                 std::exp(-a * a);
  return v < 0 ? -y : y;
}

std::vector<uint8_t> mask_scanlines(std::string_view shape, uint32_t size) {
  return draw(size, [&](uint32_t i, uint32_t j) {
    // 0.5 - d gives a roughly one-pixel anti-aliased edge; coverage goes into gray channels with
    // opaque alpha because the graph reads the mask with format=gray.
    const uint8_t g = coverage_byte(std::clamp(0.5f - shape_distance(shape, size, 0, i, j), 0.0f, 1.0f));
    return std::array<uint8_t, 4>{g, g, g, 255};
  });
}

std::vector<uint8_t> border_scanlines(std::string_view shape, uint32_t size, uint32_t width,
                                      Rgb c) {
  return draw(size, [&](uint32_t i, uint32_t j) {
    const float d = shape_distance(shape, size, 0, i, j);
    // The smaller of inside coverage and coverage of d > -width leaves a ring along the inside of
    // the edge: with width 4, d = -2 is fully covered, d = -5 not at all.
    const float a = std::min(std::clamp(0.5f - d, 0.0f, 1.0f),
                             std::clamp(d + float(width) + 0.5f, 0.0f, 1.0f));
    return std::array<uint8_t, 4>{c.r, c.g, c.b, coverage_byte(a)};
  });
}

std::vector<uint8_t> shadow_scanlines(std::string_view shape, uint32_t size, uint32_t* pad_out) {
  // Edge blurred by a Gaussian with sigma 10% of the side; pad = ceil(3 sigma) holds the tail, so
  // side 110 gives sigma 11, pad 33 and a 176-pixel image, and pad_out lets the overlay shift it
  // back.
  const float sigma = std::max(0.1f * float(size), 0.5f);
  const uint32_t pad = sat_u32(std::ceil(3.0f * sigma));
  *pad_out = pad;
  const float root2 = std::sqrt(2.0f);
  return draw(size + 2 * pad, [&](uint32_t i, uint32_t j) {
    const float d = shape_distance(shape, size, pad, i, j);
    // Blurred coverage is 0.5 on the edge, scaled to at most 0.72 opacity.
    const float a = std::clamp(0.72f * 0.5f * (1.0f - erf_approx(d / (sigma * root2))), 0.0f, 1.0f);
    return std::array<uint8_t, 4>{0, 0, 0, coverage_byte(a)};
  });
}

std::vector<uint8_t> gloss_scanlines(std::string_view shape, uint32_t size) {
  const float half = float(size) / 2.0f;
  return draw(size, [&](uint32_t i, uint32_t j) {
    const float inside = std::clamp(0.5f - shape_distance(shape, size, 0, i, j), 0.0f, 1.0f);
    // Fades linearly from the top row to half height, leaving the lower half clear.
    const float fade = std::clamp(1.0f - (float(j) + 0.5f) / half, 0.0f, 1.0f);
    return std::array<uint8_t, 4>{255, 255, 255, coverage_byte(inside * 0.28f * fade)};
  });
}

std::string build_webcam_graph(const WebcamGraphInputs& in) {
  const OfflineExportConfig& c = *in.config;
  const WebcamPlacement p = place_webcam(c, in.output_width, in.output_height);
  const std::string shape = c.webcam_shape.value_or("squircle");
  const uint32_t size = p.size;

  const std::string mask_path = session_file(c, "_webcam_mask.png");
  const std::string border_path = session_file(c, "_webcam_border.png");
  const std::string shadow_path = session_file(c, "_webcam_shadow.png");
  const std::string gloss_path = session_file(c, "_webcam_gloss.png");

  // A failed mask write falls back to the unmasked graph.
  const bool mask = is_masked(shape) && write_rgba_png(mask_path, size, size, mask_scanlines(shape, size));
  bool border = false;
  if (c.webcam_border_enabled.value_or(true)) {
    const uint32_t width = border_width_px(c, p.scale);
    const Rgb colour = parse_border_color(c.webcam_border_color.value_or("#ffffff"));
    border = write_rgba_png(border_path, size, size, border_scanlines(shape, size, width, colour));
  }
  // Floating needs the mask, so unmasked tiles never float.
  const bool floating = c.webcam_float_3d.value_or(false) && mask;
  bool shadow = false, gloss = false;
  uint32_t pad = 0;
  if (floating) {
    auto lines = shadow_scanlines(shape, size, &pad);
    shadow = write_rgba_png(shadow_path, size + 2 * pad, size + 2 * pad, lines);
    gloss = write_rgba_png(gloss_path, size, size, gloss_scanlines(shape, size));
  }

  // Input 0 is scaled to output size only when composition ran smaller; otherwise it passes
  // through as base_v.
  const std::string base =
      in.needs_upscale
          ? fmt::format("[0:v]scale={}:{}:flags=bicubic[base_v];", in.output_width, in.output_height)
          : std::string("[0:v]null[base_v];");
  const std::string cam = "[1:v]" + in.pre_filter + in.cut_filter;
  using tools::to_ffmpeg_path;

  if (floating) {
    std::string g = base;
    g += fmt::format(
        "{0}scale={1}:{1}:force_original_aspect_ratio=increase,crop={1}:{1},format=rgba[_cam_s];"
        "movie='{2}',format=gray[_cam_mk];[_cam_s][_cam_mk]alphamerge[cam_v];",
        cam, size, to_ffmpeg_path(mask_path));
    // Tile, gloss and border bob vertically by this amplitude with a 4-second period; the shadow
    // does not move.
    const float amplitude = std::max(3.0f * p.scale, 0.045f * float(size));
    const std::string motion = fmt::format("{}+{:.3f}*sin(2*PI*t/4)", p.y, amplitude);
    std::string label = "base_v";
    int n = 0;
    // Each overlay writes a fresh label and the next reads it, so skipped layers leave the chain
    // intact.
    auto next = [&] { return fmt::format("_fl{}", ++n); };
    if (shadow) {
      const std::string out = next();
      // Signed, because the padded shadow can start left of or above the frame; it sits 14% of the
      // side below the tile.
      const int64_t sx = int64_t(p.x) - pad;
      const int64_t sy = int64_t(p.y) + int64_t(std::round(0.14f * float(size))) - pad;
      g += fmt::format("movie='{}',format=rgba[_cam_sh];[{}][_cam_sh]overlay={}:{}:eof_action=repeat[{}];",
                       to_ffmpeg_path(shadow_path), label, sx, sy, out);
      label = out;
    }
    {
      const std::string out = next();
      g += fmt::format("[{}][cam_v]overlay={}:{}:eof_action=repeat[{}];", label, p.x, motion, out);
      label = out;
    }
    if (gloss) {
      const std::string out = next();
      g += fmt::format("movie='{}',format=rgba[_cam_gl];[{}][_cam_gl]overlay={}:{}:eof_action=repeat[{}];",
                       to_ffmpeg_path(gloss_path), label, p.x, motion, out);
      label = out;
    }
    if (border) {
      const std::string out = next();
      g += fmt::format("movie='{}',format=rgba[_cam_bd];[{}][_cam_bd]overlay={}:{}:eof_action=repeat[{}];",
                       to_ffmpeg_path(border_path), label, p.x, motion, out);
      label = out;
    }
    // Layers stack as shadow, tile, gloss, border; the last label becomes v_out.
    g += fmt::format("[{}]null[v_out]", label);
    return g;
  }
  // eof_action=repeat keeps each single-image movie source showing after its only frame.
  if (mask && border) {
    return fmt::format(
        "{0}{1}scale={2}:{2}:force_original_aspect_ratio=increase,crop={2}:{2},format=rgba[_cam_s];"
        "movie='{3}',format=gray[_cam_mk];movie='{4}',format=rgba[_cam_bd];"
        "[_cam_s][_cam_mk]alphamerge[cam_v];[base_v][cam_v]overlay={5}:{6}:eof_action=repeat[base_with_cam];"
        "[base_with_cam][_cam_bd]overlay={5}:{6}:eof_action=repeat[v_out]",
        base, cam, size, to_ffmpeg_path(mask_path), to_ffmpeg_path(border_path), p.x, p.y);
  }
  if (mask) {
    return fmt::format(
        "{0}{1}scale={2}:{2}:force_original_aspect_ratio=increase,crop={2}:{2},format=rgba[_cam_s];"
        "movie='{3}',format=gray[_cam_mk];[_cam_s][_cam_mk]alphamerge[cam_v];"
        "[base_v][cam_v]overlay={4}:{5}:eof_action=repeat[v_out]",
        base, cam, size, to_ffmpeg_path(mask_path), p.x, p.y);
  }
  // Plain square crop, used without a mask even when a border image was written.
  return fmt::format(
      "{0}{1}scale={2}:{2}:force_original_aspect_ratio=increase,crop={2}:{2},format=rgba[cam_v];"
      "[base_v][cam_v]overlay={3}:{4}:eof_action=repeat[v_out]",
      base, cam, size, p.x, p.y);
}

}  // namespace tavlet::exporter
