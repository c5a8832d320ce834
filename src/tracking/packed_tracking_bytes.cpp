// The packed columns as the page receives them (the layout is in
// tracking_packed.h).
#include <algorithm>
#include <array>
#include <bit>

#include "tracking/tracking_packed.h"

namespace tavlet::tracking {

std::string packed_tracking_bytes(const PackedTracking& packed) {
  static_assert(std::endian::native == std::endian::little, "the page reads little-endian columns");
  const size_t n = packed.kinds.size();
  std::string out;
  out.reserve(24 + n * 25 + packed.other_ends.size() * 4 + packed.others.size());
  out.append("TVPKEVT2");
  const std::array<uint32_t, 4> counts{static_cast<uint32_t>(n), static_cast<uint32_t>(packed.other_ends.size()),
                                       static_cast<uint32_t>(packed.others.size()),
                                       static_cast<uint32_t>(std::min<uint64_t>(packed.dropped, UINT32_MAX))};
  out.append(reinterpret_cast<const char*>(counts.data()), sizeof(counts));
  for (const auto* column : {&packed.times, &packed.xs, &packed.ys}) {
    out.append(reinterpret_cast<const char*>(column->data()), column->size() * sizeof(double));
  }
  out.append(reinterpret_cast<const char*>(packed.other_ends.data()), packed.other_ends.size() * sizeof(uint32_t));
  out.append(reinterpret_cast<const char*>(packed.kinds.data()), n);
  out.append(packed.others);
  return out;
}

std::string refused_tracking_bytes(std::string_view reason) { return "TVPKNONE" + std::string(reason); }

}  // namespace tavlet::tracking
