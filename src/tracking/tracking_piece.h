#pragma once
// The events of one piece of a tracking file: bytes that begin and end at
// events (or at the list's brackets), read a chunk at a time through one
// buffer. The whole file held at once (370 MB for eight hours of events) cost
// more in fresh pages than in reading it. Only an event being read is
// carried from one chunk to the next, and none longer than an event may be.
// One piece per thread.
#include <cstdint>
#include <functional>

#include "base/result.h"
#include "tracking/tracking_packed.h"

namespace tavlet::tracking {

// Reads bytes of the file (or text) at an offset; short only at its end.
using ReadAt = std::function<Result<size_t>(uint64_t offset, char* out, size_t length)>;

// Where a piece lies in the file's list: the first opens it, the last closes it.
enum class Place { kWhole, kFirst, kMiddle, kLast };

// The events of bytes [from, to), or why the piece is no part of a valid list.
Result<PackedTracking> read_piece(const ReadAt& read_at, uint64_t from, uint64_t to, Place place,
                                  const TrackingReadOptions& options);

}  // namespace tavlet::tracking
