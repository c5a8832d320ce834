// Renders every background preset, cursor style and click effect into one
// PNG for a look by eye: compositor_contact_sheet OUT.png
#include <cstdio>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "compositor/background.h"
#include "compositor/click_effects.h"
#include "compositor/compositor.h"

namespace enc = tavlet::compositor;

namespace {

// With these sizes the sheet is 8 * (192 + 4) + 4 = 1572 pixels wide.
constexpr uint32_t kTileW = 192, kTileH = 108, kGap = 4, kColumns = 8;

// Tiles fill rows left to right; the sheet only grows downwards, so resizing keeps placed rows,
// and newly added bytes are 40 in every channel, alpha included.
struct Sheet {
  uint32_t width = kColumns * (kTileW + kGap) + kGap;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
  uint32_t next = 0;  // tiles placed

  void place(const std::vector<uint8_t>& bgra) {
    // For example, the 11th tile (next = 10) lands in column 2, row 1, at x0 = 4 + 2 * 196 = 396,
    // y0 = 4 + 112 = 116.
    const uint32_t col = next % kColumns, row = next / kColumns;
    ++next;
    const uint32_t x0 = kGap + col * (kTileW + kGap), y0 = kGap + row * (kTileH + kGap);
    height = std::max(height, y0 + kTileH + kGap);
    rgba.resize(size_t{width} * height * 4, 40);
    for (uint32_t y = 0; y < kTileH; ++y)
      for (uint32_t x = 0; x < kTileW; ++x) {
        // The source must be a kTileW by kTileH BGRA frame; blue and red swap for RGBA and alpha
        // is forced to 255.
        const uint8_t* s = &bgra[(size_t{y} * kTileW + x) * 4];
        uint8_t* d = &rgba[(size_t{y0 + y} * width + x0 + x) * 4];
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
      }
  }
  // Moves to the next multiple of kColumns; at the start of a row it does nothing, and no rows are
  // added until a tile is placed.
  void new_line() {
    while (next % kColumns) ++next;
  }
};

std::vector<uint8_t> checker_source() {
  std::vector<uint8_t> src(size_t{kTileW} * kTileH * 4);
  for (uint32_t y = 0; y < kTileH; ++y)
    for (uint32_t x = 0; x < kTileW; ++x) {
      // Squares of 12 pixels alternating between two greys give a flat picture that shows the
      // card's edges and the cursor.
      const uint8_t v = ((x / 12 + y / 12) % 2) ? 230 : 190;
      uint8_t* p = &src[(size_t{y} * kTileW + x) * 4];
      p[0] = v, p[1] = v, p[2] = v, p[3] = 255;
    }
  return src;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  Sheet sheet;
  for (std::string_view name : enc::background_preset_names())
    sheet.place(enc::build_background(kTileW, kTileH, name, "#ff8000",
                                      std::vector<std::string>{"#22c55e", "#1d4ed8"}));
  sheet.new_line();

  const std::vector<uint8_t> source = checker_source();
  std::vector<uint8_t> frame(source.size());
  // Each cursor style on one background, drawn large at a fixed point at time 0.
  for (std::string style : {"mac", "windows", "amber", "laser", "emerald", "glow", "minimal", "none"}) {
    enc::CompositorSettings s;
    s.bg_type = "lilac";
    s.cursor_style = style;
    s.cursor_size = 300;
    s.mouse_samples = {{0, 0.45f, 0.35f, false, {}}};
    const enc::Compositor c = enc::make_compositor(kTileW, kTileH, kTileW, kTileH, s);
    enc::compose_frame(c, 0, source, frame);
    sheet.place(frame);
  }
  sheet.new_line();

  // Four styles at four times give 16 tiles, two full rows; the click is at 1000 ms, so the tiles
  // show 0, 100, 240 and 380 ms after it.
  for (auto style : {enc::ClickEffectStyle::Ring, enc::ClickEffectStyle::Ripple,
                     enc::ClickEffectStyle::SoftCircle, enc::ClickEffectStyle::Neon}) {
    for (double t : {1000.0, 1100.0, 1240.0, 1380.0}) {
      enc::CompositorSettings s;
      s.bg_type = "midnight";
      s.cursor_style = "none";
      s.padding = 0;
      s.mouse_samples = {{1000, 0.5f, 0.5f, true, {}}};
      s.click_effect.style = style;
      const enc::Compositor c = enc::make_compositor(kTileW, kTileH, kTileW, kTileH, s);
      enc::compose_frame(c, t, source, frame);
      sheet.place(frame);
    }
  }
  sheet.new_line();

  // The card itself: default look, no padding, zoom 2 on a corner, zoom 0.5, taskbar crop.
  struct Variant {
    uint32_t padding, radius, shadow;
    float zoom, tx, ty;
    bool taskbar;
  } variants[] = {{48, 24, 40, 1, 0, 0, false}, {0, 24, 40, 1, 0, 0, false}, {48, 24, 40, 2, 0.1f, 0.1f, false},
                  {48, 24, 40, 0.5f, 0.5f, 0.5f, false}, {48, 24, 40, 1, 0, 0, true}, {96, 96, 0, 1, 0, 0, false}};
  for (const Variant& v : variants) {
    enc::CompositorSettings s;
    s.padding = v.padding, s.border_radius = v.radius, s.shadow_blur = v.shadow;
    s.hide_taskbar = v.taskbar;
    s.taskbar_height = 200;
    if (v.zoom != 1) s.zoom_keyframes = {{0, 10000, v.tx, v.ty, v.zoom}};
    // The output is twice the tile size in each direction, so each variant composes at 384 by 216
    // before being halved.
    const enc::Compositor c = enc::make_compositor(kTileW, kTileH, kTileW * 2, kTileH * 2, s);
    std::vector<uint8_t> big(size_t{kTileW} * 2 * kTileH * 2 * 4);
    enc::compose_frame(c, 5000, source, big);
    // Shown at half size (every other pixel) to fit a tile.
    std::vector<uint8_t> half(frame.size());
    // Takes the top-left pixel of each 2 by 2 block; the source row stride is kTileW * 2 pixels.
    for (uint32_t y = 0; y < kTileH; ++y)
      for (uint32_t x = 0; x < kTileW; ++x)
        for (int ch = 0; ch < 4; ++ch)
          half[(size_t{y} * kTileW + x) * 4 + ch] = big[(size_t{y} * 2 * kTileW * 2 + x * 2) * 4 + ch];
    sheet.place(half);
  }

  // The stride is the sheet width in bytes; a zero return means the file was not written, and the
  // program exits with 1.
  if (!stbi_write_png(argv[1], int(sheet.width), int(sheet.height), 4, sheet.rgba.data(), int(sheet.width * 4))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
