/*
 * Turns JSON values into typed C++ values and builds the failure texts for values that do not fit.
 * describe renders a value as a short phrase, using debug_quoted for strings, and invalid_type and
 * invalid_value put that phrase before the expected description. Each reader checks the JSON kind
 * first, so a wrong kind gives an invalid type. The integer readers share read_unsigned, where an
 * integer outside the width gives an invalid value instead.
 */
#include "base/record_reader.h"

#include <limits>

#include <fmt/format.h>

#include "base/float_text.h"

namespace tavlet::reader {
namespace {


// Reads an unsigned integer of at most `max`; `name` is the expectation.
Result<uint64_t> read_unsigned(const Json& value, uint64_t max, std::string_view name) {
  // Unsigned integers only need the upper bound; signed ones below are also refused when negative,
  // so -1 read as u8 gives "invalid value: integer `-1`, expected u8".
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    if (v > max) return std::unexpected(invalid_value(value, name));
    return v;
  }
  if (value.is_number_integer()) {
    const auto v = value.get<int64_t>();
    if (v < 0 || static_cast<uint64_t>(v) > max) return std::unexpected(invalid_value(value, name));
    return static_cast<uint64_t>(v);
  }
  // Floats end here as an invalid type, even whole ones such as 30.0.
  return std::unexpected(invalid_type(value, name));
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) < 0xa0) {
          // C1 control characters (U+0080..U+009F) are escaped like C0 ones.
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
          ++i;
        } else {
          // Other bytes, including the bytes of other multi-byte UTF-8 sequences, are copied
          // unchanged.
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string describe(const Json& value) {
  using T = Json::value_t;
  switch (value.type()) {
    case T::null: return "null";
    case T::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case T::number_integer: return fmt::format("integer `{}`", value.get<int64_t>());
    case T::number_unsigned: return fmt::format("integer `{}`", value.get<uint64_t>());
    case T::number_float: return fmt::format("floating point `{}`", format_f64(value.get<double>()));
    case T::string: return "string " + debug_quoted(value.get_ref<const std::string&>());
    case T::array: return "sequence";
    case T::object: return "map";
    case T::binary:
    case T::discarded: break;
  }
  // Binary and discarded values break out of the switch and end here.
  return "byte array";
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

std::string invalid_value(const Json& value, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(value), expected);
}

Result<std::string> read_string(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Result<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Result<uint8_t> read_u8(const Json& value) {
  // The width is checked inside read_unsigned, so the cast below cannot lose bits; 256 fails there
  // as "invalid value: integer `256`, expected u8".
  auto got = read_unsigned(value, std::numeric_limits<uint8_t>::max(), "u8");
  if (!got) return std::unexpected(std::move(got.error()));
  return static_cast<uint8_t>(*got);
}

Result<uint32_t> read_u32(const Json& value) {
  auto got = read_unsigned(value, std::numeric_limits<uint32_t>::max(), "u32");
  if (!got) return std::unexpected(std::move(got.error()));
  return static_cast<uint32_t>(*got);
}

Result<uint64_t> read_u64(const Json& value) {
  // The bound is the full range, so only negatives and non-integers fail.
  return read_unsigned(value, std::numeric_limits<uint64_t>::max(), "u64");
}

Result<uint64_t> read_usize(const Json& value) {
  // Same check as read_u64; only the name in the expectation text differs.
  return read_unsigned(value, std::numeric_limits<uint64_t>::max(), "usize");
}

Result<float> read_f32(const Json& value) {
  // Integers convert straight to the nearest float (no detour through double).
  if (value.is_number_unsigned()) return static_cast<float>(value.get<uint64_t>());
  if (value.is_number_integer()) return static_cast<float>(value.get<int64_t>());
  if (value.is_number_float()) return static_cast<float>(value.get<double>());
  return std::unexpected(invalid_type(value, "f32"));
}

Result<double> read_f64(const Json& value) {
  // Integers above 2^53 round to the nearest double, so 2^53 + 1 reads as 2^53.
  if (value.is_number_unsigned()) return static_cast<double>(value.get<uint64_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<int64_t>());
  if (value.is_number_float()) return value.get<double>();
  return std::unexpected(invalid_type(value, "f64"));
}

// Any value, null included, is accepted, so this reader never fails.
Result<Json> read_any(const Json& value) { return value; }

}  // namespace tavlet::reader
