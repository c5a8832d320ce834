/*
 * Turns answer documents into compact JSON text by walking the value tree itself instead of
 * dumping it whole. This lets floats go through format_f64, keeps record fields in insertion
 * order, and writes binary values tagged by encoded_answer in place as ready-made text. json_f32
 * sets up floats so that the double stored in the document already carries the float's shortest
 * digits.
 */
#include "app/json_answer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace tavlet::app {
namespace {

// Marks a binary value as the carrier of encoded_answer's text; JSON read
// from outside never holds binary values.
constexpr std::uint64_t kEncodedTextSubtype = 0x4A53;

// Recurses depth first and appends to `out`. Each container writes its comma before every item
// except the first, so an array of 1 and 2 comes out as [1,2] with no spaces.
void encode_into(const AnswerJson& value, std::string& out) {
  using T = AnswerJson::value_t;
  switch (value.type()) {
    case T::binary: {
      const auto& bytes = value.get_binary();
      // A binary without the marker subtype has no JSON form, so it is written as null.
      if (bytes.has_subtype() && bytes.subtype() == kEncodedTextSubtype) {
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      } else {
        out += "null";
      }
      return;
    }
    case T::null:
    case T::discarded:
      out += "null";
      return;
    case T::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case T::number_integer: out += fmt::format("{}", value.get<int64_t>()); return;
    case T::number_unsigned: out += fmt::format("{}", value.get<uint64_t>()); return;
    case T::number_float: out += format_f64(value.get<double>()); return;
    case T::string:
      // The library does the string escaping; the replace handler keeps bad UTF-8 from raising an
      // error.
      out += value.dump(-1, ' ', false, AnswerJson::error_handler_t::replace);
      return;
    case T::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        encode_into(item, out);
      }
      out += ']';
      return;
    }
    case T::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out += ',';
        first = false;
        // A key is escaped the same way as string values, by wrapping it in a string value and
        // dumping that.
        out += AnswerJson(key).dump(-1, ' ', false, AnswerJson::error_handler_t::replace);
        out += ':';
        encode_into(item, out);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

AnswerJson json_f32(float value) {
  if (!std::isfinite(value)) return AnswerJson(static_cast<double>(value));
  char buf[64];
  // These are the float's own shortest digits: 0.05f gives "0.05", and reading that back as a
  // double gives 0.05 instead of the float's exact binary value.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  double widened = value;
  std::from_chars(buf, end, widened);
  return AnswerJson(widened);
}

AnswerJson encoded_answer(std::string_view json_text) {
  return AnswerJson::binary(std::vector<std::uint8_t>(json_text.begin(), json_text.end()),
                            kEncodedTextSubtype);
}

std::string encode_answer(const AnswerJson& value) {
  std::string out;
  encode_into(value, out);
  return out;
}

}  // namespace tavlet::app
