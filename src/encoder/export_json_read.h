#pragma once
// Strict readers for the export settings records. Failure texts follow the
// front end's expectations word for word ("invalid type: {}, expected {}",
// "missing field `{}`", "invalid length {}, expected {}"), and a record is
// described declaratively as a list of fields, so one generic routine reads
// both the object and the array form.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace tavlet::encoder::json_read {

using Json = nlohmann::json;

// "null", "boolean `true`", "integer `5`", "floating point `2.5`",
// "string \"x\"", "sequence", "map".
std::string describe(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);

Result<std::string> text(const Json& value);
Result<bool> boolean(const Json& value);
Result<uint32_t> u32(const Json& value);
Result<uint64_t> u64(const Json& value);  // strict: integers only
Result<double> f64(const Json& value);
Result<float> f32(const Json& value);
// Any JSON number as a millisecond count: negatives give 0, fractions round
// half away from zero, values beyond the range saturate.
Result<uint64_t> lenient_ms(const Json& value);

// null gives absent; anything else is read by `read`.
template <class T, class Reader>
Result<std::optional<T>> optional(const Json& value, Reader read) {
  if (value.is_null()) return std::optional<T>{};
  auto got = read(value);
  if (!got) return std::unexpected(std::move(got.error()));
  return std::optional<T>{std::move(*got)};
}

// One field of a record: its key, whether it is required, and how its value
// lands in the record.
template <class Record>
struct Field {
  std::string_view key;
  bool required;
  Status (*read)(const Json& value, Record& record);
};

// Reads a record from an object (values in key byte order, then the first
// missing required key in declaration order) or from an array of all its
// values in declaration order.
template <class Record>
Result<Record> record(const Json& value, std::span<const Field<Record>> fields,
                      std::string_view struct_name) {
  Record out{};
  if (value.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    // nlohmann::json keeps object keys sorted, which is the reading order.
    for (const auto& [key, item] : value.items()) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key != key) continue;
        seen[i] = true;
        if (auto st = fields[i].read(item, out); !st) return std::unexpected(st.error());
        break;
      }
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      if (!seen[i] && fields[i].required) return fail("missing field `{}`", fields[i].key);
    }
    return out;
  }
  if (value.is_array()) {
    const size_t count = value.size();
    for (size_t i = 0; i < fields.size() && i < count; ++i) {
      if (auto st = fields[i].read(value[i], out); !st) return std::unexpected(st.error());
    }
    if (count < fields.size())
      return fail("invalid length {}, expected {} with {} elements", count, struct_name,
                  fields.size());
    if (count > fields.size())
      return fail("invalid length {}, expected fewer elements in array", count);
    return out;
  }
  return std::unexpected(invalid_type(value, struct_name));
}

// A JSON array read element by element; anything but an array fails with
// "a sequence".
template <class T, class Reader>
Result<std::vector<T>> list(const Json& value, Reader read) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    auto got = read(item);
    if (!got) return std::unexpected(std::move(got.error()));
    out.push_back(std::move(*got));
  }
  return out;
}

}  // namespace tavlet::encoder::json_read
