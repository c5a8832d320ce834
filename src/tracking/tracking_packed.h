#pragma once
// A tracking file of the tracker's plain shape read straight into the packed
// columns the editor page keeps its events in: the page's own byte reader
// (its plain-shape scanner) ported rule for rule, so that whenever this reader
// answers, the page would have read exactly these columns. Any file it does
// not answer is read by the page as before. Pure functions apart from the file
// helper at the end; any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlet::tracking {

// What each packed event is (the page's MoveKind).
enum class PackedKind : uint8_t { kMoveWithRatios = 0, kMoveWithoutRatios = 1, kOther = 2 };

struct PackedTracking {
  std::vector<uint8_t> kinds;
  std::vector<double> times;
  std::vector<double> xs;
  std::vector<double> ys;
  // The events of kind kOther, in their order, as a JSON array of their own
  // text (the page parses it to the records its scanner would have built).
  std::string others;
};

// A text is read in up to four pieces at once, of at least this size.
inline constexpr size_t kPackedPieceBytes = 16u << 20;

// The file text's columns when the whole text is of the plain shape; nullopt
// when it is not (the page reads such a file itself).
std::optional<PackedTracking> pack_plain_tracking(std::string_view text, size_t piece_bytes = kPackedPieceBytes);

// The columns as the page receives them: "TVPKEVT1", the event count and the
// byte length of the others' text (each a little-endian uint32), then the
// times, xs and ys (little-endian doubles), the kinds (one byte each) and the
// others' text.
std::string packed_tracking_bytes(const PackedTracking& packed);

// A file is read a chunk of this size at a time per piece.
inline constexpr size_t kPackedChunkBytes = 4u << 20;

// The bytes for the tracking file at `file`; nullopt when it cannot be read
// (missing, not a regular file, cut short while read) or is not of the plain
// shape.
std::optional<std::string> packed_tracking_file(const std::filesystem::path& file,
                                                size_t chunk_bytes = kPackedChunkBytes);

}  // namespace tavlet::tracking
