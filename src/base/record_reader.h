#pragma once
// The typed reader for JSON the pages send: command arguments, the records
// inside them and the export settings. Its failure texts are the ones the
// front end shows and tests compare word for word ("invalid type: floating point `30.0`, expected
// u32", "missing field `source_id`", "invalid length 8, expected fewer
// elements in array"), so every value goes through these functions.
//
// A record is declared once as a list of fields; one routine reads both its
// object form (members visited in ascending key order, unknown keys ignored)
// and its array form (values by position in declaration order).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace tavlet::reader {

// Values are parsed into a sorted-key document, which gives the ascending
// key order in which record members are read.
using Json = nlohmann::json;

// "null", "boolean `true`", "integer `-1`", "floating point `30.0`",
// "string \"a\"", "sequence", "map".
std::string describe(const Json& value);

// A text in double quotes with the escapes of a debug rendering ("a\"b\n").
std::string debug_quoted(std::string_view text);
std::string invalid_type(const Json& value, std::string_view expected);
std::string invalid_value(const Json& value, std::string_view expected);

Result<std::string> read_string(const Json& value);  // expected "a string"
Result<bool> read_bool(const Json& value);           // expected "a boolean"
// Integers only: a number written with a fraction or exponent is an invalid
// type even when whole; a negative or too large integer an invalid value.
Result<uint8_t> read_u8(const Json& value);
Result<uint32_t> read_u32(const Json& value);
Result<uint64_t> read_u64(const Json& value);
Result<uint64_t> read_usize(const Json& value);  // as u64, named "usize"
// Any JSON number, converted to the nearest float of that width.
Result<float> read_f32(const Json& value);
Result<double> read_f64(const Json& value);
// Any JSON value, taken as it is.
Result<Json> read_any(const Json& value);

// Default reader of each C++ type a field or argument may have. Records
// specialise it (see RecordLayout below) so that they nest in lists and other
// records.
template <class T>
struct ValueReader;

template <> struct ValueReader<std::string> { static Result<std::string> read(const Json& v) { return read_string(v); } };
template <> struct ValueReader<bool> { static Result<bool> read(const Json& v) { return read_bool(v); } };
template <> struct ValueReader<uint8_t> { static Result<uint8_t> read(const Json& v) { return read_u8(v); } };
template <> struct ValueReader<uint32_t> { static Result<uint32_t> read(const Json& v) { return read_u32(v); } };
template <> struct ValueReader<uint64_t> { static Result<uint64_t> read(const Json& v) { return read_u64(v); } };
template <> struct ValueReader<float> { static Result<float> read(const Json& v) { return read_f32(v); } };
template <> struct ValueReader<double> { static Result<double> read(const Json& v) { return read_f64(v); } };
template <> struct ValueReader<Json> { static Result<Json> read(const Json& v) { return read_any(v); } };

// null gives none; any other value is read as T.
template <class T>
struct ValueReader<std::optional<T>> {
  static Result<std::optional<T>> read(const Json& v) {
    if (v.is_null()) return std::optional<T>{};
    auto got = ValueReader<T>::read(v);
    if (!got) return std::unexpected(std::move(got.error()));
    return std::optional<T>{std::move(*got)};
  }
};

// A JSON array read element by element; the first bad element ends the read.
template <class T>
struct ValueReader<std::vector<T>> {
  static Result<std::vector<T>> read(const Json& v) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& item : v) {
      auto got = ValueReader<T>::read(item);
      if (!got) return std::unexpected(std::move(got.error()));
      out.push_back(std::move(*got));
    }
    return out;
  }
};

// How a field behaves when its key or its array position is not given.
enum class FieldRule {
  kNone = 0,
  kRequired,   // object: "missing field `k`"; array: invalid length
  kOptional,   // object: keeps the record's default; array: position must be present
  kDefaulted,  // object and array: keeps the record's default (array: may be left off the end)
  // Object only, after every other field: a value its reader refuses is
  // ignored like an unknown key, and the array form has no position for it.
  kObjectOnly,
};

template <class Record>
struct Field {
  std::string_view key;
  FieldRule rule = FieldRule::kNone;
  Status (*read)(const Json& value, Record& record) = nullptr;
};

template <class Record>
struct RecordLayout {
  std::string_view name;  // "RecordingConfig": expectations read "struct RecordingConfig"
  std::span<const Field<Record>> fields;
};

namespace detail {
template <class C, class M> C class_of(M C::*);
template <class C, class M> M member_of(M C::*);
}  // namespace detail

template <auto Member>
using MemberClass = decltype(detail::class_of(Member));
template <auto Member>
using MemberType = decltype(detail::member_of(Member));

// Reads a value with `Read` (or the member type's default reader) into the member.
template <auto Member, auto Read = &ValueReader<MemberType<Member>>::read>
Status read_into(const Json& value, MemberClass<Member>& record) {
  auto got = Read(value);
  if (!got) return std::unexpected(std::move(got.error()));
  record.*Member = std::move(*got);
  return {};
}

// Declares a field: field<&RecordingConfig::fps>("fps", FieldRule::kRequired).
// A custom value reader goes second: field<&X::in_time_ms, deserialize_lenient_ms>(...).
template <auto Member, auto Read = &ValueReader<MemberType<Member>>::read>
constexpr Field<MemberClass<Member>> field(std::string_view key, FieldRule rule) {
  return {key, rule, &read_into<Member, Read>};
}

// Object form or array form; any other value fails with "struct {name}".
template <class Record>
Result<Record> read_record(const Json& value, const RecordLayout<Record>& layout) {
  Record out{};
  const auto& fields = layout.fields;
  if (value.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, item] : value.items()) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key != key) continue;
        seen[i] = true;
        if (auto st = fields[i].read(item, out); !st && fields[i].rule != FieldRule::kObjectOnly)
          return std::unexpected(std::move(st.error()));
        break;
      }
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      if (!seen[i] && fields[i].rule == FieldRule::kRequired)
        return fail("missing field `{}`", fields[i].key);
    }
    return out;
  }
  if (value.is_array()) {
    const size_t count = value.size();
    size_t positions = 0;
    while (positions < fields.size() && fields[positions].rule != FieldRule::kObjectOnly) ++positions;
    for (size_t i = 0; i < positions; ++i) {
      if (i < count) {
        if (auto st = fields[i].read(value[i], out); !st)
          return std::unexpected(std::move(st.error()));
      } else if (fields[i].rule != FieldRule::kDefaulted) {
        return fail("invalid length {}, expected struct {} with {} elements", i, layout.name,
                    positions);
      }
    }
    if (count > positions)
      return fail("invalid length {}, expected fewer elements in array", count);
    return out;
  }
  return std::unexpected(invalid_type(value, fmt::format("struct {}", layout.name)));
}

}  // namespace tavlet::reader
