#pragma once
// The webcam tile laid over the composed frames by the encoder: its placement,
// its shape images (mask, border ring, shadow, gloss as PNG files in the
// session folder) and the video part of the encoder's filter graph.
#include <cstdint>
#include <string>
#include <vector>

#include "export/export_records.h"

namespace tavlet::exporter {

struct WebcamPlacement {
  float scale = 1;
  uint32_t size = 0;
  float margin = 0;
  uint32_t x = 0;
  uint32_t y = 0;
};
WebcamPlacement place_webcam(const OfflineExportConfig& config, uint32_t output_width,
                             uint32_t output_height);

struct Rgb {
  uint8_t r = 255, g = 255, b = 255;
  bool operator==(const Rgb&) const = default;
};
Rgb parse_border_color(std::string_view text);
uint32_t border_width_px(const OfflineExportConfig& config, float scale);

// Signed distance of pixel (i, j)'s centre to the tile outline, negative inside.
float shape_distance(std::string_view shape, uint32_t size, uint32_t offset, uint32_t i,
                     uint32_t j);
float erf_approx(float v);

// Scanlines (filter byte 0 + RGBA per row) of the four images.
std::vector<uint8_t> mask_scanlines(std::string_view shape, uint32_t size);
std::vector<uint8_t> border_scanlines(std::string_view shape, uint32_t size, uint32_t width,
                                      Rgb colour);
std::vector<uint8_t> shadow_scanlines(std::string_view shape, uint32_t size, uint32_t* pad_out);
std::vector<uint8_t> gloss_scanlines(std::string_view shape, uint32_t size);

struct WebcamGraphInputs {
  const OfflineExportConfig* config = nullptr;
  uint32_t output_width = 0;
  uint32_t output_height = 0;
  bool needs_upscale = false;
  std::string pre_filter;  // webcam-time corrections, empty or ending with ','
  std::string cut_filter;  // empty or ending with ','
};
// Writes the images into the session folder and returns the graph, ending in "[v_out]".
std::string build_webcam_graph(const WebcamGraphInputs& in);

}  // namespace tavlet::exporter
