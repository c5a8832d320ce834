#pragma once
// Colour texts of the looks file and of the look settings as the page's
// canvas reads them: "#rgb", "#rrggbb", "#rrggbbaa", "rgb(r, g, b)",
// "rgba(r, g, b, a)" and "transparent". The canvas keeps 8 bits per channel,
// alpha included, so the alpha comes back rounded to a multiple of 1/255.
#include <optional>
#include <string_view>

namespace tavlet::compositor {

// Channels 0..255, alpha 0..1, not premultiplied.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

std::optional<Rgba> parse_css_colour(std::string_view text);

// The colour, or `fallback` when the text is not one.
Rgba css_colour_or(std::string_view text, Rgba fallback);

}  // namespace tavlet::compositor
