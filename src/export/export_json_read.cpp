/*
 * Reads a millisecond count from any JSON number, clamping to the uint64_t range instead of
 * failing.
 */
#include "export/export_json_read.h"

#include <cmath>
#include <limits>

namespace tavlet::exporter {

Result<uint64_t> deserialize_lenient_ms(const reader::Json& value) {
  // Unsigned is checked first because nlohmann also reports unsigned numbers as integers, and
  // values above INT64_MAX must not go through int64_t.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    return v < 0 ? uint64_t{0} : static_cast<uint64_t>(v);
  }
  if (value.is_number_float()) {
    // For example, 2.5 becomes 3, and -2.5 becomes -3, which then gives 0.
    const double r = std::round(value.get<double>());  // halves away from zero
    if (!(r > 0)) return uint64_t{0};                  // negatives and NaN
    if (r >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(r);
  }
  return std::unexpected(reader::invalid_type(value, "a number"));
}

}  // namespace tavlet::exporter
