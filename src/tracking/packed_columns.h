#pragma once
// The packed columns of a piece of a tracking file, filled one checked element
// of the list at a time, and the pieces' columns joined in the file's order.
// One object per piece and thread.
#include <cstddef>
#include <vector>

#include <simdjson.h>

#include "tracking/tracking_packed.h"

namespace tavlet::tracking {

class PackedColumns {
 public:
  explicit PackedColumns(bool every_text) : every_text_(every_text) {}

  // Room for about this many events.
  void reserve(size_t events);

  // An element of the list: an object is an event, packed as JSON.parse
  // would read it (the last of a repeated key holds): a pointer move with a
  // numeric time in a flat event_type is its time and ratios, any other
  // object is kept whole as text. Anything else is no event.
  void add_element(simdjson::dom::element element);

  // An element passed over for its size.
  void add_dropped() { ++packed_.dropped; }

  PackedTracking take() { return std::move(packed_); }

 private:
  void add(PackedKind kind, double time, double x, double y);
  void add_other(simdjson::dom::element event);

  PackedTracking packed_;
  bool every_text_;
};

// The pieces' columns as one; the pieces are emptied.
PackedTracking joined_columns(std::vector<PackedTracking>& pieces);

}  // namespace tavlet::tracking
