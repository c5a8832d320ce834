#pragma once
// The one export-specific value reader; everything else the export settings
// need comes from base/record_reader.h.
#include <cstdint>

#include "base/record_reader.h"
#include "base/result.h"

namespace tavlet::exporter {

// Any JSON number as a millisecond count: negatives give 0, fractions round
// half away from zero, values beyond the range saturate. Anything else fails
// with "expected a number".
Result<uint64_t> deserialize_lenient_ms(const reader::Json& value);

}  // namespace tavlet::exporter
