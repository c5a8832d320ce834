/*
 * Checks the two hex colour parsers on a shared table of texts. parse_hex_rgba falls back to amber
 * with the caller's alpha, and parse_hex_rgb falls back to slate. A single pair that fails to
 * parse takes only the fallback's channel, as "#zz9e0b" and "#00zz00" show. A wrong length, a
 * space after the hash or non-ASCII bytes give the whole fallback.
 */
#include <gtest/gtest.h>

#include <string>

#include "compositor/colour.h"

namespace tavlet::compositor {
namespace {

struct ColourCase {
  std::string text;
  // Six-digit text takes the default alpha of 230 and eight-digit text sets its own; parse_hex_rgb
  // rejects eight digits, so those rows expect kSlate here.
  PackedColour rgba;  // parse_hex_rgba with default alpha 230
  PackedColour rgb;   // parse_hex_rgb
};

constexpr PackedColour kAmber230 = pack_colour(245, 158, 11, 230);
constexpr PackedColour kSlate = pack_colour(15, 23, 42);

TEST(ColourParse, TableOfTexts) {
  const ColourCase cases[] = {
      {"#F59E0B", kAmber230, pack_colour(245, 158, 11)},
      {"f59e0b", kAmber230, pack_colour(245, 158, 11)},
      {"##f59e0b", kAmber230, pack_colour(245, 158, 11)},
      {"  #f59e0b\n", kAmber230, pack_colour(245, 158, 11)},
      {"\u3000\u00a0#ff8000\u2028", pack_colour(255, 128, 0, 230), pack_colour(255, 128, 0)},
      {"#f59e0b80", pack_colour(245, 158, 11, 128), kSlate},
      {"#f59e0bzz", kAmber230, kSlate},
      {"#zz9e0b", pack_colour(245, 158, 11, 230), pack_colour(15, 158, 11)},
      {"#00zz00", pack_colour(0, 158, 0, 230), pack_colour(0, 23, 0)},
      {"# f59e0b", kAmber230, kSlate},
      {"#\u3000ff8000", kAmber230, kSlate},
      {"#fff", kAmber230, kSlate},
      {"", kAmber230, kSlate},
      {"#", kAmber230, kSlate},
      {"#0f172aff", pack_colour(15, 23, 42, 255), kSlate},
      {"+f+f+f", pack_colour(15, 15, 15, 230), pack_colour(15, 15, 15)},
      {"-f-f-f", kAmber230, kSlate},
      {"0x1234", pack_colour(245, 18, 52, 230), pack_colour(15, 18, 52)},
      {"#\xc3\xa9\xc3\xa9\xc3\xa9", kAmber230, kSlate},
      {"#a\xc3\xa9\xc3\xa9" "a", kAmber230, kSlate},
      {"#12345678", pack_colour(0x12, 0x34, 0x56, 0x78), kSlate},
  };
  // Both parsers run on every text, so each row pins down the shared trimming and hash stripping
  // as well as each parser's own fallback.
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_hex_rgba(c.text, 230), c.rgba);
    EXPECT_EQ(parse_hex_rgb(c.text), c.rgb);
  }
}

TEST(ColourParse, DefaultAlphaIsUsedOnlyWithoutAnAlphaPair) {
  EXPECT_EQ(colour_alpha(parse_hex_rgba("#010203", 7)), 7);
  EXPECT_EQ(colour_alpha(parse_hex_rgba("nonsense", 9)), 9);
  // "+a" reads as 10, so a pair with a leading plus sign is accepted, as "+f+f+f" is in the table.
  EXPECT_EQ(colour_alpha(parse_hex_rgba("#010203+a", 9)), 10);
  // A valid colour from parse_hex_rgb still carries alpha 0.
  EXPECT_EQ(colour_alpha(parse_hex_rgb("#ffffff")), 0);
}

}  // namespace
}  // namespace tavlet::compositor
