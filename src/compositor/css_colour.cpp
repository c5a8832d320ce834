/*
 * Turns colour texts into Rgba: the text is trimmed of surrounding whitespace, "transparent" gives
 * all channels 0, a leading '#' selects hex digits, and "rgb(" or "rgba(" closed by ')' selects
 * comma-separated numbers. Any other text gives no value, and css_colour_or then returns the
 * caller's fallback.
 */
#include "compositor/css_colour.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tavlet::compositor {
namespace {

std::string_view trim(std::string_view s) {
  const auto* ws = " \t\r\n\f";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every character is checked before the length switch, so pair and single only see valid digits. A
// short form repeats each digit: "f" gives 15 * 17 = 255, the same as "ff". Hex alpha is divided
// by 255.
std::optional<Rgba> parse_hex(std::string_view digits) {
  for (char c : digits)
    if (hex_digit(c) < 0) return std::nullopt;
  auto pair = [&](size_t i) { return float(hex_digit(digits[i]) * 16 + hex_digit(digits[i + 1])); };
  auto single = [&](size_t i) { return float(hex_digit(digits[i]) * 17); };
  switch (digits.size()) {
    case 3: return Rgba{single(0), single(1), single(2), 1};
    case 4: return Rgba{single(0), single(1), single(2), single(3) / 255.0f};
    case 6: return Rgba{pair(0), pair(2), pair(4), 1};
    case 8: return Rgba{pair(0), pair(2), pair(4), pair(6) / 255.0f};
    default: return std::nullopt;
  }
}

// from_chars must consume the whole trimmed text, so "12px" fails, and infinities and NaN are
// refused.
std::optional<double> number(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// An empty part between commas fails in number, and a fifth value fails at the count check. With
// three values, alpha stays 1. Channels are rounded and clamped: 300.4 gives 255 and 12.6 gives
// 13. Alpha is clamped to 0..1 and then rounded to steps of 1/255: 0.5 gives 128/255.
std::optional<Rgba> parse_function(std::string_view body) {
  double parts[4] = {0, 0, 0, 1};
  size_t count = 0;
  while (!body.empty()) {
    const size_t comma = body.find(',');
    if (count == 4) return std::nullopt;
    auto v = number(body.substr(0, comma));
    if (!v) return std::nullopt;
    parts[count++] = *v;
    if (comma == std::string_view::npos) break;
    body.remove_prefix(comma + 1);
  }
  // Like the canvas, rgb() and rgba() both take three or four values.
  if (count != 3 && count != 4) return std::nullopt;
  auto channel = [](double v) { return float(std::clamp(std::round(v), 0.0, 255.0)); };
  const double alpha = std::round(std::clamp(parts[3], 0.0, 1.0) * 255.0) / 255.0;
  return Rgba{channel(parts[0]), channel(parts[1]), channel(parts[2]), float(alpha)};
}

}  // namespace

std::optional<Rgba> parse_css_colour(std::string_view text) {
  text = trim(text);
  if (text == "transparent") return Rgba{0, 0, 0, 0};
  if (!text.empty() && text.front() == '#') return parse_hex(text.substr(1));
  for (const std::string_view name : {"rgba(", "rgb("}) {
    if (text.starts_with(name) && text.ends_with(')'))
      return parse_function(text.substr(name.size(), text.size() - name.size() - 1));
  }
  return std::nullopt;
}

Rgba css_colour_or(std::string_view text, Rgba fallback) { return parse_css_colour(text).value_or(fallback); }

}  // namespace tavlet::compositor
