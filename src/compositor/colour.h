#pragma once
// Colour texts of the export settings ("#f59e0b", "#f59e0b80") turned into
// packed colours R | G<<8 | B<<16 | A<<24. Neither parser fails: a malformed
// colour, or a malformed component of one, takes a fixed fallback so that an
// export never stops over a colour text.
#include <cstdint>
#include <string_view>

namespace tavlet::compositor {

using PackedColour = uint32_t;

constexpr uint8_t colour_red(PackedColour c) { return static_cast<uint8_t>(c); }
constexpr uint8_t colour_green(PackedColour c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t colour_blue(PackedColour c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint8_t colour_alpha(PackedColour c) { return static_cast<uint8_t>(c >> 24); }
constexpr PackedColour pack_colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0) {
  return PackedColour{r} | PackedColour{g} << 8 | PackedColour{b} << 16 | PackedColour{a} << 24;
}

// Click-effect colour: six or eight hex digits; missing or bad parts fall back
// per component to amber (245, 158, 11) and `default_alpha`.
PackedColour parse_hex_rgba(std::string_view text, uint8_t default_alpha);

// Background colour: exactly six hex digits; bad parts fall back per component
// to slate (15, 23, 42). The alpha byte is always 0.
PackedColour parse_hex_rgb(std::string_view text);

}  // namespace tavlet::compositor
