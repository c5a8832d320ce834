#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "compositor/cursor.h"

namespace tavlet::compositor {
namespace {

using Bytes = std::vector<uint8_t>;
using Bgra = std::array<uint8_t, 4>;

// A frame of w x h grey pixels with a marker alpha, and a compositor whose
// cursor rests at the given output position (camera centred, scale 1).
struct Canvas {
  uint32_t w = 64, h = 64;
  Compositor c;
  Bytes frame;

  Canvas(std::string style, float x, float y, uint32_t width = 64, uint32_t height = 64,
         uint32_t size = 100)
      : w(width), h(height) {
    c.source_width = w;
    c.source_height = h;
    c.width = w;
    c.height = h;
    c.settings.cursor_style = std::move(style);
    c.settings.cursor_size = size;
    c.settings.mouse_samples = {{0, x / float(w), y / float(h), false, {}}};
    frame.assign(size_t{w} * h * 4, 100);
    for (size_t i = 3; i < frame.size(); i += 4) frame[i] = 7;
  }
  Bytes draw() {
    draw_cursor(c, 0, {float(w) / 2, float(h) / 2, 1}, 1, frame);
    return frame;
  }
  Bgra at(uint32_t x, uint32_t y) const {
    const size_t i = (size_t{y} * w + x) * 4;
    return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
  }
};

constexpr Bgra grey(uint8_t v) { return {v, v, v, 7}; }

struct StyleCase {
  std::string style;
  Bgra fill;    // deep inside the arrow at (12, 19)
  Bgra near;    // just outside the top edge at (15, 14)
  Bgra shadow;  // further out at (16, 12)
};

TEST(CursorDraw, OutlineStylesGoldenPixels) {
  // Hotspot at (10, 10); one cursor unit is one pixel.
  const StyleCase cases[] = {
      {"mac", grey(0), grey(203), grey(89)},
      {"", grey(0), grey(203), grey(89)},
      {"Amber", grey(0), grey(203), grey(89)},
      {"amber", {11, 158, 245, 7}, grey(203), grey(89)},
      {"laser", {68, 68, 239, 7}, grey(203), grey(89)},
      {"emerald", {129, 185, 16, 7}, grey(203), grey(89)},
      {"windows", grey(255), grey(0), grey(100)},
  };
  for (const StyleCase& k : cases) {
    SCOPED_TRACE(k.style);
    Canvas canvas(k.style, 10, 10);
    canvas.draw();
    EXPECT_EQ(canvas.at(12, 19), k.fill);
    EXPECT_EQ(canvas.at(10, 15), grey(255));  // white rim inside the outline
    EXPECT_EQ(canvas.at(15, 14), k.near);
    EXPECT_EQ(canvas.at(16, 12), k.shadow);
    EXPECT_EQ(canvas.at(9, 15), grey(100));  // left of the hotspot column: untouched
    EXPECT_EQ(canvas.at(12, 9), grey(100));  // above the hotspot row: untouched
    EXPECT_EQ(canvas.at(40, 40), grey(100));
  }
}

TEST(CursorDraw, DiscStylesGoldenPixels) {
  Canvas glow("glow", 10, 10);
  glow.draw();
  EXPECT_EQ(glow.at(10, 10), grey(255));
  EXPECT_EQ(glow.at(16, 10), (Bgra{173, 135, 52, 7}));
  EXPECT_EQ(glow.at(22, 10), (Bgra{136, 117, 76, 7}));
  EXPECT_EQ(glow.at(29, 10), grey(100));

  Canvas minimal("minimal", 10, 10);
  minimal.draw();
  EXPECT_EQ(minimal.at(10, 10), grey(10));
  EXPECT_EQ(minimal.at(15, 10), grey(255));
  EXPECT_EQ(minimal.at(17, 10), grey(100));
  EXPECT_EQ(minimal.at(3, 10), grey(255));  // discs reach left of the hotspot
}

TEST(CursorDraw, NothingWithoutSamplesOrWithStyleNone) {
  Canvas none("none", 10, 10);
  const Bytes before = none.frame;
  EXPECT_EQ(none.draw(), before);
  Canvas empty("mac", 10, 10);
  empty.c.settings.mouse_samples.clear();
  EXPECT_EQ(empty.draw(), before);
}

TEST(CursorDraw, SizeIsLimitedToPointFourAndThreeTimes) {
  EXPECT_EQ(Canvas("minimal", 30, 30, 64, 64, 0).draw(), Canvas("minimal", 30, 30, 64, 64, 40).draw());
  EXPECT_EQ(Canvas("mac", 5, 5, 64, 64, 1000).draw(), Canvas("mac", 5, 5, 64, 64, 300).draw());
  Canvas big("minimal", 30, 30, 64, 64, 300);
  big.draw();
  EXPECT_EQ(big.at(45, 30), grey(255));  // 15.5 pixels out, within the 21-pixel ring
  Canvas small("minimal", 30, 30, 64, 64, 0);
  small.draw();
  EXPECT_EQ(small.at(33, 30), grey(100));  // beyond the 2.8-pixel disc
}

TEST(CursorDraw, UnitGrowsWithHeightAboveTenEightyOnly) {
  // A 720-row frame uses the same unit as 1080 rows; 2160 rows doubles it.
  Canvas low("minimal", 20, 20, 40, 720);
  low.draw();
  EXPECT_EQ(low.at(26, 20), grey(255));
  EXPECT_EQ(low.at(28, 20), grey(100));
  Canvas high("minimal", 20, 20, 40, 2160);
  high.draw();
  EXPECT_EQ(high.at(28, 20), grey(10));
}

TEST(CursorDraw, FrameEdges) {
  const Bytes untouched = Canvas("mac", 10, 10).frame;
  EXPECT_EQ(Canvas("mac", 63.5f, 20).draw(), untouched);   // hotspot in the last column
  EXPECT_EQ(Canvas("mac", 20, 63.5f).draw(), untouched);   // hotspot in the last row
  EXPECT_EQ(Canvas("mac", 80, 20).draw(), untouched);      // beyond the right edge
  EXPECT_NE(Canvas("glow", 63.5f, 20).draw(), untouched);  // the disc's visible part
  Canvas left("mac", -5, -5);
  left.draw();
  EXPECT_NE(left.frame, untouched);  // the clamped box still shows the tail
}

TEST(CursorDraw, AlphaIsNeverChanged) {
  for (std::string style : {"mac", "windows", "glow", "minimal", "amber"}) {
    Canvas canvas(style, 20, 20);
    const Bytes out = canvas.draw();
    for (size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 7) << style;
  }
}

}  // namespace
}  // namespace tavlet::compositor
