#pragma once
// The one reader of tracking_events.json. A file is read a chunk at a time,
// in parallel pieces. The elements of each chunk up to its last boundary
// between them are parsed at once by simdjson, as one list, which checks them
// whole (syntax, UTF-8, numbers); only where that fails (a boundary guessed
// inside a string, an element that is a string or a list, damage) are they
// followed and parsed one by one, to the element at fault. An event of the
// tracker's plain pointer-move shape becomes its time and ratios in the
// packed columns the editor page keeps its events in; any other event is kept
// as its compact text. An event larger than any the tracker writes is damage:
// it is passed over without being held and counted. Everything else about the
// file is all or nothing: a file that is not one valid JSON list is refused
// with a reason. Any thread.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tavlet::tracking {

// What each packed event is (the page's MoveKind).
enum class PackedKind : uint8_t { kMoveWithRatios = 0, kMoveWithoutRatios = 1, kOther = 2 };

struct PackedTracking {
  std::vector<uint8_t> kinds;
  std::vector<double> times;
  std::vector<double> xs;
  std::vector<double> ys;
  // The events of kind kOther, in their order, as their compact texts joined
  // by commas, and where each one's text ends in it.
  std::string others;
  std::vector<uint32_t> other_ends;
  // Every event's compact text joined by commas, when asked for.
  std::string texts;
  // Events passed over for their size.
  uint64_t dropped = 0;
};

// The tracker's events are a few hundred bytes; one of a key's name grown
// to this size is no longer an event.
inline constexpr size_t kMaxEventBytes = 64u << 10;

struct TrackingReadOptions {
  // Keep every event's text (for the events command), not only the others'.
  bool every_text = false;
  // A file is read a chunk of this size at a time per piece: small enough
  // for simdjson's index of a chunk to stay in the cache (4 MB chunks took
  // some 20 % more time).
  size_t chunk_bytes = 256u << 10;
  // A file is read in up to four pieces at once, of at least this size.
  size_t piece_bytes = 16u << 20;
  size_t max_event_bytes = kMaxEventBytes;
};

// The events of a file's text, or why it holds none.
Result<PackedTracking> read_tracking_text(std::string_view text, const TrackingReadOptions& options = {});

// The events of the tracking file at `file`, or why it holds none (missing,
// not a regular file, too large, changed while it was read, not a valid list).
Result<PackedTracking> read_tracking_file(const std::filesystem::path& file, const TrackingReadOptions& options = {});

// The columns as the page receives them: "TVPKEVT2", then as little-endian
// uint32 the event count, the others' count, their text's byte length and the
// dropped events' count; the times, xs and ys (little-endian doubles), the
// others' ends (uint32), the kinds (a byte each) and the others' text.
std::string packed_tracking_bytes(const PackedTracking& packed);
// A refusal as the page receives it: "TVPKNONE" and the reason.
std::string refused_tracking_bytes(std::string_view reason);

// What the command get_tracking_events answers: the compact list of the
// file's events (every object of its list, as it stands), "[]" when the file
// is refused (the reason logged).
std::string load_tracking_file_answer(const std::filesystem::path& file);

}  // namespace tavlet::tracking
