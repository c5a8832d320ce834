/*
 * Measures and draws UTF-8 text with FreeType. open finds a font file through platform::font_file
 * and wraps an initialised library and face in a Face owned by the cache. measure and draw both
 * set the face's size first, then walk the text's code points. Each glyph that loads adds its
 * unhinted linear advance; draw also renders outline glyphs into 8-bit bitmaps and adds them to a
 * caller's mask, clipped to the sprite. A character that fails to load adds neither width nor
 * coverage.
 */
#include "compositor/text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/fonts.h"

namespace tavlet::compositor {

struct GlyphCache::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  double size_px = 0;
  // The face is freed before the library it was opened in.
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  void size(double px) {
    if (px == size_px) return;
    // 26.6 fixed point at 72 dpi, so one point is one pixel: 13.5 px gives 864.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(px * 64)), 72, 72);
    size_px = px;
  }
};

namespace {

// Code points of UTF-8 text; a malformed byte stands for itself.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A stray continuation byte or an invalid lead byte counts as a one-byte sequence.
    size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    // A sequence cut off by the end of the text falls back to its lead byte alone.
    if (i + n > text.size()) n = 1;
    // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t cp = n == 1 ? lead : lead & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

}  // namespace

GlyphCache::GlyphCache(std::unique_ptr<Face> face) : face_(std::move(face)) {}
GlyphCache::~GlyphCache() = default;

std::unique_ptr<GlyphCache> GlyphCache::open(std::string_view family, int weight) {
  const auto file = platform::font_file(family, weight);
  if (!file) return nullptr;
  auto face = std::make_unique<Face>();
  // On a failure here, the Face's destructor frees whatever was already created.
  if (FT_Init_FreeType(&face->library) != 0) return nullptr;
  if (FT_New_Face(face->library, file->c_str(), 0, &face->face) != 0) return nullptr;
  return std::unique_ptr<GlyphCache>(new GlyphCache(std::move(face)));
}

double GlyphCache::measure(std::string_view text, double size_px) {
  face_->size(size_px);
  double width = 0;
  for (char32_t cp : code_points(text)) {
    if (FT_Load_Char(face_->face, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
    width += double(face_->face->glyph->linearHoriAdvance) / 65536.0;
  }
  return width;
}

double GlyphCache::middle_to_baseline(double size_px) const {
  const FT_Face f = face_->face;
  double ascent = f->ascender, descent = -double(f->descender);
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    ascent = os2->sTypoAscender;
    descent = -double(os2->sTypoDescender);
  }
  // Metrics that do not add up to a positive height put the baseline at the middle.
  if (ascent + descent <= 0) return 0;
  // Normalised so that ascent and descent add up to the em.
  return size_px * (ascent - descent) / (ascent + descent) / 2;
}

void GlyphCache::draw(const Sprite& s, Mask& mask, std::string_view text, double size_px, double x, double baseline_y) {
  face_->size(size_px);
  double pen = x;
  for (char32_t cp : code_points(text)) {
    if (FT_Load_Char(face_->face, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
    FT_GlyphSlot g = face_->face->glyph;
    const double advance = double(g->linearHoriAdvance) / 65536.0;
    // The bitmap lands on whole pixels; the pen's fraction moves the outline instead. A pen of
    // 10.3 gives gx 10 and a shift of 19/64 px.
    const double gx = std::floor(pen), gy = std::floor(baseline_y);
    if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Outline y grows upwards, so a baseline lower on the page shifts the outline down.
      FT_Outline_Translate(&g->outline, FT_Pos(std::lround((pen - gx) * 64)), FT_Pos(-std::lround((baseline_y - gy) * 64)));
      if (FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& b = g->bitmap;
        const int64_t left = int64_t(gx) + g->bitmap_left - s.x0;
        const int64_t top = int64_t(gy) - g->bitmap_top - s.y0;
        for (unsigned row = 0; row < b.rows; ++row) {
          const int64_t j = top + row;
          if (j < 0 || j >= s.h) continue;
          for (unsigned col = 0; col < b.width; ++col) {
            const int64_t i = left + col;
            if (i < 0 || i >= s.w) continue;
            float& m = mask[size_t(j * s.w + i)];
            // Coverage adds and saturates at 1, so overlapping glyphs never exceed full coverage.
            m = std::min(1.0f, m + float(b.buffer[row * b.pitch + col]) / 255.0f);
          }
        }
      }
    }
    // The pen advances by the unrounded advance, matching measure's sum.
    pen += advance;
  }
}

}  // namespace tavlet::compositor
