#include "compositor/colour.h"

#include <optional>

namespace tavlet::compositor {
namespace {

// The code points with the Unicode White_Space property.
bool is_white_space(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Decodes the UTF-8 sequence starting at `text[pos]`; nothing for a malformed
// one, which then simply counts as non-space.
std::optional<char32_t> decode_at(std::string_view text, size_t pos, size_t& length) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t n = 0;
  char32_t cp = 0;
  if (lead < 0x80) { length = 1; return lead; }
  if ((lead & 0xE0) == 0xC0) { n = 2; cp = lead & 0x1F; }
  else if ((lead & 0xF0) == 0xE0) { n = 3; cp = lead & 0x0F; }
  else if ((lead & 0xF8) == 0xF0) { n = 4; cp = lead & 0x07; }
  else return std::nullopt;
  if (pos + n > text.size()) return std::nullopt;
  for (size_t i = 1; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte & 0x3F);
  }
  length = n;
  return cp;
}

std::string_view trim_white_space(std::string_view text) {
  size_t length = 0;
  while (!text.empty()) {
    auto cp = decode_at(text, 0, length);
    if (!cp || !is_white_space(*cp)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto cp = decode_at(text, start, length);
    if (!cp || start + length != text.size() || !is_white_space(*cp)) break;
    text.remove_suffix(length);
  }
  return text;
}

// The digits after any number of leading '#'.
std::string_view hex_body(std::string_view text) {
  text = trim_white_space(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two bytes read as one hexadecimal byte value; "+f" is read as a lone digit
// with an explicit sign, as the radix parser of the front end's tooling does.
uint8_t read_pair(std::string_view body, size_t pos, uint8_t fallback) {
  const int hi = hex_digit(body[pos]);
  const int lo = hex_digit(body[pos + 1]);
  if (lo < 0) return fallback;
  if (hi >= 0) return static_cast<uint8_t>(hi * 16 + lo);
  if (body[pos] == '+') return static_cast<uint8_t>(lo);
  return fallback;
}

}  // namespace

PackedColour parse_hex_rgba(std::string_view text, uint8_t default_alpha) {
  constexpr uint8_t r0 = 245, g0 = 158, b0 = 11;
  const std::string_view body = hex_body(text);
  if (body.size() != 6 && body.size() != 8) return pack_colour(r0, g0, b0, default_alpha);
  const uint8_t alpha = body.size() == 8 ? read_pair(body, 6, default_alpha) : default_alpha;
  return pack_colour(read_pair(body, 0, r0), read_pair(body, 2, g0), read_pair(body, 4, b0),
                     alpha);
}

PackedColour parse_hex_rgb(std::string_view text) {
  constexpr uint8_t r0 = 15, g0 = 23, b0 = 42;
  const std::string_view body = hex_body(text);
  if (body.size() != 6) return pack_colour(r0, g0, b0);
  return pack_colour(read_pair(body, 0, r0), read_pair(body, 2, g0), read_pair(body, 4, b0));
}

}  // namespace tavlet::compositor
