/*
 * Reads typed values out of JSON nodes, each reader returning either the value or an error message
 * shaped "invalid type: <what was found>, expected <what was wanted>". describe builds the found
 * part from the node's kind and value, using float_text for floating point and debug_quote for
 * strings. The numeric readers accept both of the library's integer kinds (unsigned for
 * non-negative, signed otherwise) and check ranges themselves.
 */
#include "encoder/export_json_read.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace tavlet::encoder::json_read {
namespace {

// Shortest round-trip decimal form without exponent, always with a decimal
// point ("48.0", "29.97").
std::string float_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // 512 bytes hold any double in fixed notation, whose longest form is a little over 300
  // characters.
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  // On a to_chars error the text stays empty and becomes ".0" below.
  std::string out(buf, ec == std::errc{} ? end : buf);
  // Whole values gain ".0": 48 gives "48.0", and 1e20 gives "100000000000000000000.0".
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string debug_quote(std::string_view s) {
  std::string out = "\"";
  // Works byte by byte: bytes from 0x80 up are copied as they are, so UTF-8 text passes through
  // unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) out += fmt::format("\\u{{{:x}}}", c);
        else out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case Json::value_t::string: return "string " + debug_quote(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    // The remaining kinds, such as binary values, are all described as bytes.
    default: return "bytes";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

Result<std::string> text(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Result<bool> boolean(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Result<uint32_t> u32(const Json& value) {
  // A non-negative integer is stored as unsigned and a negative one as signed, so both branches
  // are needed; 4294967296 fails the range check, and a float such as 3.0 falls through to the
  // type error.
  if (value.is_number_unsigned()) {
    const uint64_t v = value.get<uint64_t>();
    if (v > std::numeric_limits<uint32_t>::max())
      return fail("invalid value: integer `{}`, expected u32", v);
    return static_cast<uint32_t>(v);
  }
  if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    if (v < 0 || v > int64_t{std::numeric_limits<uint32_t>::max()})
      return fail("invalid value: integer `{}`, expected u32", v);
    return static_cast<uint32_t>(v);
  }
  return std::unexpected(invalid_type(value, "u32"));
}

Result<uint64_t> u64(const Json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    // Negative integers are refused rather than wrapped, so -1 never becomes 2^64 - 1.
    if (v < 0) return fail("invalid value: integer `{}`, expected u64", v);
    return static_cast<uint64_t>(v);
  }
  return std::unexpected(invalid_type(value, "u64"));
}

Result<double> f64(const Json& value) {
  // Integers above 2^53 are rounded to the nearest double.
  if (value.is_number_unsigned()) return static_cast<double>(value.get<uint64_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<int64_t>());
  if (value.is_number_float()) return value.get<double>();
  return std::unexpected(invalid_type(value, "f64"));
}

Result<float> f32(const Json& value) {
  // A float has a 24-bit mantissa, so integers above 2^24 and most decimals are rounded.
  if (value.is_number_unsigned()) return static_cast<float>(value.get<uint64_t>());
  if (value.is_number_integer()) return static_cast<float>(value.get<int64_t>());
  if (value.is_number_float()) return static_cast<float>(value.get<double>());
  return std::unexpected(invalid_type(value, "f32"));
}

// Unlike u64, out-of-range values are clamped, not refused: negative integers give 0, and floats
// are rounded first.
Result<uint64_t> lenient_ms(const Json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    return v < 0 ? uint64_t{0} : static_cast<uint64_t>(v);
  }
  if (value.is_number_float()) {
    // 2.5 rounds to 3, and -0.4 rounds to -0.0, which is not above 0 and gives 0.
    const double r = std::round(value.get<double>());  // halves away from zero
    if (!(r > 0)) return uint64_t{0};                  // negatives and NaN
    // At 2^64 and above the cast would be undefined, so those values give the largest uint64_t.
    if (r >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(r);
  }
  return std::unexpected(invalid_type(value, "a number"));
}

}  // namespace tavlet::encoder::json_read
