#include "tracking/tracking_packed.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "base/log.h"
#include "platform/regular_file.h"
#include "tracking/json_value_end.h"
#include "tracking/packed_columns.h"
#include "tracking/tracking_piece.h"

namespace tavlet::tracking {
namespace {

const Logger kLog{"Tavlet"};

constexpr unsigned kMaxThreads = 4;
// How far past an even share of the file a boundary is looked for.
constexpr size_t kBoundaryWindow = 64u << 10;
// Larger files (some forty hours of 60 Hz moves) are not read: their counts
// would not fit the columns' header.
constexpr uint64_t kMaxFileBytes = 2ull << 30;

// The first place at or after `from` where one event ends and the next
// begins ("}", ",", "{" with white space between); as [end, next). Inside a
// string or a deeper value these bytes may stand together too: the piece
// before such a cut does not read to its end, and the file is then read in
// one piece.
std::optional<std::pair<size_t, size_t>> event_boundary(std::string_view text, size_t from) {
  for (size_t i = text.find('}', from); i != std::string_view::npos; i = text.find('}', i + 1)) {
    size_t j = i + 1;
    while (j < text.size() && is_json_space(static_cast<unsigned char>(text[j]))) ++j;
    if (j >= text.size() || text[j] != ',') continue;
    ++j;
    while (j < text.size() && is_json_space(static_cast<unsigned char>(text[j]))) ++j;
    if (j < text.size() && text[j] == '{') return std::pair{i + 1, j};
  }
  return std::nullopt;
}

// The pieces of a file of `size` bytes, each starting at the first event
// after an even share of it.
Result<std::vector<std::pair<uint64_t, uint64_t>>> pieces_of(const ReadAt& read_at, uint64_t size,
                                                              const TrackingReadOptions& options) {
  const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxThreads);
  const uint64_t count = std::min<uint64_t>(threads, size / std::max<size_t>(options.piece_bytes, 1) + 1);
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  uint64_t start = 0;
  for (uint64_t k = 1; k < count; ++k) {
    const uint64_t share = std::max(start, k * size / count);
    std::string window(static_cast<size_t>(std::min<uint64_t>(size - share, kBoundaryWindow)), '\0');
    auto got = read_at(share, window.data(), window.size());
    if (!got) return std::unexpected(std::move(got.error()));
    window.resize(*got);
    const auto cut = event_boundary(window, 0);
    if (!cut) break;
    ranges.emplace_back(start, share + cut->first);
    start = share + cut->second;
  }
  ranges.emplace_back(start, size);
  return ranges;
}

Result<PackedTracking> read_events(const ReadAt& read_at, uint64_t size, const TrackingReadOptions& options) {
  if (size == 0) return fail("the file is empty");
  if (size > kMaxFileBytes) return fail("the file is larger than {} bytes", kMaxFileBytes);
  // Pieces read in parallel: eight hours of events took most of a second on one thread.
  auto ranges = pieces_of(read_at, size, options);
  if (!ranges) return std::unexpected(std::move(ranges.error()));
  const size_t n = ranges->size();
  std::vector<Result<PackedTracking>> read(n, fail("not read"));
  {
    std::vector<std::jthread> workers;
    for (size_t i = 0; i < n; ++i) {
      const Place place = n == 1 ? Place::kWhole : i == 0 ? Place::kFirst : i + 1 == n ? Place::kLast : Place::kMiddle;
      auto run = [&, i, place] {
        try {
          read[i] = read_piece(read_at, (*ranges)[i].first, (*ranges)[i].second, place, options);
        } catch (const std::bad_alloc&) {
          read[i] = fail("out of memory");
        }
      };
      if (i + 1 == n) {
        run();
      } else {
        workers.emplace_back(run);
      }
    }
  }
  std::vector<PackedTracking> pieces;
  for (auto& piece : read) {
    // A cut that fell inside an event: the file read in one piece says.
    if (!piece) {
      if (n == 1) return std::unexpected(std::move(piece.error()));
      auto whole = read_piece(read_at, 0, size, Place::kWhole, options);
      if (!whole) return whole;
      pieces.clear();
      pieces.push_back(std::move(*whole));
      break;
    }
    pieces.push_back(std::move(*piece));
  }
  PackedTracking all = joined_columns(pieces);
  if (all.kinds.size() > UINT32_MAX || all.others.size() > UINT32_MAX) return fail("too many events");
  return all;
}

}  // namespace

Result<PackedTracking> read_tracking_text(std::string_view text, const TrackingReadOptions& options) {
  const ReadAt read_at = [text](uint64_t offset, char* out, size_t length) -> Result<size_t> {
    const size_t n = offset >= text.size() ? 0 : std::min<size_t>(length, text.size() - offset);
    std::memcpy(out, text.data() + offset, n);
    return n;
  };
  return read_events(read_at, text.size(), options);
}

Result<PackedTracking> read_tracking_file(const std::filesystem::path& file, const TrackingReadOptions& options) {
  auto reader = platform::RegularFileReader::open(file);
  if (!reader) return std::unexpected(std::move(reader.error()));
  const ReadAt read_at = [&reader](uint64_t offset, char* out, size_t length) {
    return reader->read_at(offset, out, length);
  };
  // Measured once: a file that grows meanwhile is read to this length.
  auto packed = read_events(read_at, reader->size(), options);
  if (packed && packed->dropped > 0) {
    kLog.error("tracking file '{}': {} events larger than {} bytes dropped as damage", file.string(), packed->dropped,
               options.max_event_bytes);
  }
  return packed;
}

}  // namespace tavlet::tracking
