#pragma once
// Text for the keystroke pill, drawn with the font file the page's canvas uses
// for the same font name (found through the system's font configuration) and
// placed as the canvas places it: centred on its advance width, its "middle"
// baseline halfway between the font's normalised ascent and descent.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "compositor/paint.h"

namespace tavlet::compositor {

class GlyphCache {
 public:
  // The font for a family and CSS weight; nothing when no font file can be read.
  static std::unique_ptr<GlyphCache> open(std::string_view family, int weight);
  ~GlyphCache();

  // The advance width of `text` at `size_px`.
  double measure(std::string_view text, double size_px);
  // The distance from the middle of the em square down to the alphabetic baseline.
  double middle_to_baseline(double size_px) const;
  // Adds the coverage of `text` drawn with its alphabetic baseline starting at
  // (x, baseline_y) to `mask` (the sprite's pixels).
  void draw(const Sprite& sprite, Mask& mask, std::string_view text, double size_px, double x, double baseline_y);

 private:
  struct Face;
  explicit GlyphCache(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face_;
};

}  // namespace tavlet::compositor
