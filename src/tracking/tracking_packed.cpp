#include "tracking/tracking_packed.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/regular_file.h"

namespace tavlet::tracking {
namespace {

constexpr int kMaxString = 4096;

// The text is not of the plain shape.
struct NotPlain {};

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_space(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : b_(text) {}

  // The byte at `p`, -1 past the end.
  int at(size_t p) const { return p < b_.size() ? static_cast<unsigned char>(b_[p]) : -1; }
  int here() const { return at(pos); }
  size_t size() const { return b_.size(); }
  std::string_view slice(size_t from, size_t to) const { return b_.substr(from, to - from); }

  void space() {
    while (is_space(at(pos))) ++pos;
  }

  void expect(int c) {
    space();
    if (at(pos) != c) throw NotPlain{};
    ++pos;
  }

  // After a member: true at a comma, false at the closing brace.
  bool more() {
    space();
    const int c = at(pos++);
    if (c == ',') return true;
    if (c == '}') return false;
    throw NotPlain{};
  }

  // A string of printable ASCII without escapes; returns its span.
  std::string_view span() {
    space();
    if (at(pos) != '"') throw NotPlain{};
    const size_t start = ++pos;
    size_t p = start;
    int digits = 0;
    for (int c = at(p); c != '"'; c = at(++p)) {
      if (p - start > kMaxString || c < 0x20 || c > 0x7e || c == '\\') throw NotPlain{};
      digits = is_digit(c) ? digits + 1 : 0;
      if (digits >= 19) throw NotPlain{};
    }
    pos = p + 1;
    return slice(start, p);
  }

  // A key, past its colon; "__proto__" is not of the plain shape.
  std::string_view key() {
    const std::string_view key = span();
    if (key == "__proto__") throw NotPlain{};
    expect(':');
    return key;
  }

  // A number by JSON's grammar, converted as JSON.parse converts it (both
  // round correctly); one beyond the doubles is not plain.
  double number() {
    const size_t start = pos;
    size_t p = start;
    if (at(p) == '-') ++p;
    const size_t whole = p;
    if (at(p) == '0') {
      ++p;
    } else {
      while (is_digit(at(p))) ++p;
    }
    if (p == whole || p - whole >= 19) throw NotPlain{};
    if (at(p) == '.') {
      const size_t from = ++p;
      while (is_digit(at(p))) ++p;
      if (p == from || p - from >= 19) throw NotPlain{};
    }
    if (at(p) == 'e' || at(p) == 'E') {
      ++p;
      if (at(p) == '+' || at(p) == '-') ++p;
      const size_t from = p;
      while (is_digit(at(p))) ++p;
      if (p == from || p - from >= 19) throw NotPlain{};
    }
    pos = p;
    const std::string_view text = slice(start, p);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Underflow to zero is what JSON.parse gives too, but from_chars reports
    // it as out of range: left to the page's reader, as overflow is.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) throw NotPlain{};
    return value;
  }

  // Passes over a number, a string, true, false or null.
  void scalar() {
    space();
    const int c = at(pos);
    if (c == '"') {
      span();
      return;
    }
    if (c == '-' || is_digit(c)) {
      number();
      return;
    }
    for (std::string_view word : {"true", "false", "null"}) {
      if (b_.substr(pos, word.size()) == word) {
        pos += word.size();
        return;
      }
    }
    throw NotPlain{};
  }

  // An object of plain values.
  void flat_object() {
    expect('{');
    space();
    if (at(pos) == '}') {
      ++pos;
      return;
    }
    do {
      key();
      scalar();
    } while (more());
  }

  size_t pos = 0;

 private:
  std::string_view b_;
};

// The nested forms' names: the only capitalised keys of an event type.
bool is_nested_form(std::string_view key) { return key == "MouseMove" || key == "Click" || key == "KeyPress"; }

struct Columns {
  PackedTracking packed;

  void add(PackedKind kind, double time, double x, double y) {
    packed.kinds.push_back(static_cast<uint8_t>(kind));
    packed.times.push_back(time);
    packed.xs.push_back(x);
    packed.ys.push_back(y);
  }
};

// A pointer move into the columns; false (the position anywhere) when the
// event is something else.
bool scan_move(Scanner& s, Columns& columns) {
  s.expect('{');
  std::optional<double> time;
  int types = 0;
  bool move = false;
  std::optional<double> x;
  std::optional<double> y;
  s.space();
  if (s.here() == '}') return false;
  do {
    const std::string_view key = s.key();
    if (key == "timestamp_ms") {
      s.space();
      const int c = s.here();
      if (c != '-' && !is_digit(c)) return false;
      time = s.number();
    } else if (key == "event_type") {
      if (++types > 1) return false;
      s.expect('{');
      s.space();
      if (s.here() == '}') return false;
      do {
        const std::string_view inner = s.key();
        s.space();
        const int c = s.here();
        if (inner == "type") {
          if (c != '"') return false;
          move = s.span() == "mouse_move";
        } else if (inner == "x_ratio" || inner == "y_ratio") {
          std::optional<double> value;
          if (c == '-' || is_digit(c)) {
            value = s.number();
          } else {
            s.scalar();
          }
          (inner == "x_ratio" ? x : y) = value;
        } else {
          if (is_nested_form(inner)) return false;
          s.scalar();
        }
      } while (s.more());
    } else {
      s.space();
      if (s.here() == '{') return false;
      s.scalar();
    }
  } while (s.more());
  if (!time || types != 1 || !move) return false;
  if (x && y) {
    columns.add(PackedKind::kMoveWithRatios, *time, *x, *y);
  } else {
    columns.add(PackedKind::kMoveWithoutRatios, *time, 0, 0);
  }
  return true;
}

// Any other event of the plain shape: its own text joins the others. (What
// the page's scanner makes of it as a record equals the text parsed, and a
// move that scan_move turned down for its form is no move for the page
// either: a time that is not a number, a type that is not an object, more
// than one of them, a nested form.)
void scan_other(Scanner& s, size_t start, Columns& columns) {
  s.pos = start;
  s.expect('{');
  const size_t open = s.pos - 1;
  std::optional<double> time;
  bool type_is_object = false;
  bool move = false;
  bool nested = false;
  s.space();
  if (s.here() != '}') {
    do {
      const std::string_view key = s.key();
      s.space();
      if (s.here() == '{') {
        // The last of a repeated key is the one kept.
        const size_t from = s.pos;
        s.flat_object();
        if (key == "event_type") {
          type_is_object = true;
          move = false;
          nested = false;
          Scanner inner(s.slice(from, s.pos));
          inner.expect('{');
          inner.space();
          if (inner.here() != '}') {
            do {
              const std::string_view name = inner.key();
              inner.space();
              if (name == "type" && inner.here() == '"') {
                move = inner.span() == "mouse_move";
              } else if (name == "type") {
                move = false;
                inner.scalar();
              } else {
                nested = nested || is_nested_form(name);
                inner.scalar();
              }
            } while (inner.more());
          }
        } else if (key == "timestamp_ms") {
          time.reset();
        }
      } else {
        const int c = s.here();
        const bool numeric = c == '-' || is_digit(c);
        if (key == "timestamp_ms") {
          if (numeric) {
            time = s.number();
          } else {
            time.reset();
            s.scalar();
          }
        } else {
          if (key == "event_type") type_is_object = false;
          s.scalar();
        }
      }
    } while (s.more());
  } else {
    ++s.pos;
  }
  // A record the page would still take as a move is left to the page.
  if (time && type_is_object && move && !nested) throw NotPlain{};
  columns.add(PackedKind::kOther, 0, 0, 0);
  if (!columns.packed.others.empty()) columns.packed.others += ',';
  columns.packed.others.append(s.slice(open, s.pos));
}

// Where a piece of the text lies in the file's list.
enum class Place { kWhole, kFirst, kMiddle, kLast };

// Appends one piece's events to `columns`; false when the piece is not plain.
bool pack_into(std::string_view text, Place place, Columns& columns) {
  Scanner s(text);
  try {
    if (place == Place::kWhole || place == Place::kFirst) s.expect('[');
    for (;;) {
      const size_t start = s.pos;
      if (!scan_move(s, columns)) scan_other(s, start, columns);
      s.space();
      if (s.here() != ',') break;
      ++s.pos;
    }
    if (place == Place::kWhole || place == Place::kLast) s.expect(']');
    s.space();
    return s.pos == s.size();
  } catch (const NotPlain&) {
    return false;
  }
}

// Room for the events of `bytes` of text: some 210 bytes of indented text each.
void reserve_for(Columns& columns, uint64_t bytes) {
  const size_t expected = static_cast<size_t>(bytes / 200 + 16);
  columns.packed.kinds.reserve(expected);
  columns.packed.times.reserve(expected);
  columns.packed.xs.reserve(expected);
  columns.packed.ys.reserve(expected);
}

// The columns of one piece; its others without the list's brackets.
std::optional<PackedTracking> pack_piece(std::string_view text, Place place) {
  Columns columns;
  reserve_for(columns, text.size());
  if (!pack_into(text, place, columns)) return std::nullopt;
  return std::move(columns.packed);
}

// The first place at or after `from` where one event ends and the next
// begins ("}", ",", "{" with whitespace between), as [end, next); in a text
// of the plain shape these bytes stand together only between two events of
// the list (inside an event a comma is followed by a key). A cut anywhere else
// leaves a piece that is not plain, and the file is then left to the page.
std::optional<std::pair<size_t, size_t>> event_boundary(std::string_view text, size_t from) {
  for (size_t i = text.find('}', from); i != std::string_view::npos; i = text.find('}', i + 1)) {
    size_t j = i + 1;
    while (j < text.size() && is_space(static_cast<unsigned char>(text[j]))) ++j;
    if (j >= text.size() || text[j] != ',') continue;
    ++j;
    while (j < text.size() && is_space(static_cast<unsigned char>(text[j]))) ++j;
    if (j < text.size() && text[j] == '{') return std::pair{i + 1, j};
  }
  return std::nullopt;
}

constexpr unsigned kMaxThreads = 4;
// The start of a file read to tell whether it is of the plain shape at all.
constexpr size_t kHeadBytes = 64u << 10;
// Larger files (some forty hours of 60 Hz moves) are not held whole here: the
// page reads them in pieces.
constexpr uint64_t kPackedMaxBytes = 2ull << 30;

// Each of `count` pieces read by `read(index, place)`, the last on the
// calling thread and the others on threads of their own, all at once.
template <class Read>
std::vector<std::optional<PackedTracking>> read_pieces(size_t count, const Read& read) {
  std::vector<std::optional<PackedTracking>> packed(count);
  std::vector<std::jthread> workers;
  for (size_t i = 0; i < count; ++i) {
    const Place place = count == 1 ? Place::kWhole : i == 0 ? Place::kFirst : i + 1 == count ? Place::kLast : Place::kMiddle;
    if (i + 1 == count) {
      packed[i] = read(i, place);
    } else {
      workers.emplace_back([&packed, &read, i, place] { packed[i] = read(i, place); });
    }
  }
  workers.clear();  // joins
  return packed;
}

// The columns of the text's pieces, in order (others without brackets); none
// when a piece is not plain.
std::vector<PackedTracking> pack_pieces(std::string_view text, size_t piece_bytes) {
  // Pieces read in parallel: eight hours of events took most of a second on one thread.
  const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxThreads);
  const size_t count = std::min<size_t>(threads, text.size() / std::max<size_t>(piece_bytes, 1) + 1);
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t k = 1; k < count; ++k) {
    const auto cut = event_boundary(text, std::max(start, k * text.size() / count));
    if (!cut) break;
    pieces.push_back(text.substr(start, cut->first - start));
    start = cut->second;
  }
  pieces.push_back(text.substr(start));
  auto packed = read_pieces(pieces.size(), [&pieces](size_t i, Place place) { return pack_piece(pieces[i], place); });
  std::vector<PackedTracking> out;
  for (auto& piece : packed) {
    if (!piece) return {};
    out.push_back(std::move(*piece));
  }
  return out;
}

// The others of the pieces as one JSON list.
std::string joined_others(const std::vector<PackedTracking>& pieces) {
  std::string others = "[";
  for (const auto& piece : pieces) {
    if (piece.others.empty()) continue;
    if (others.size() > 1) others += ',';
    others += piece.others;
  }
  others += ']';
  return others;
}

}  // namespace

std::optional<PackedTracking> pack_plain_tracking(std::string_view text, size_t piece_bytes) {
  const std::vector<PackedTracking> packed = pack_pieces(text, piece_bytes);
  if (packed.empty()) return std::nullopt;
  PackedTracking joined;
  size_t events = 0;
  for (const auto& piece : packed) events += piece.kinds.size();
  joined.kinds.reserve(events);
  joined.times.reserve(events);
  joined.xs.reserve(events);
  joined.ys.reserve(events);
  for (const auto& piece : packed) {
    joined.kinds.insert(joined.kinds.end(), piece.kinds.begin(), piece.kinds.end());
    joined.times.insert(joined.times.end(), piece.times.begin(), piece.times.end());
    joined.xs.insert(joined.xs.end(), piece.xs.begin(), piece.xs.end());
    joined.ys.insert(joined.ys.end(), piece.ys.begin(), piece.ys.end());
  }
  joined.others = joined_others(packed);
  return joined;
}

namespace {

std::string bytes_of(const std::vector<const PackedTracking*>& pieces, std::string_view others) {
  static_assert(std::endian::native == std::endian::little, "the page reads little-endian columns");
  size_t n = 0;
  for (const auto* piece : pieces) n += piece->kinds.size();
  std::string out;
  out.reserve(16 + n * 25 + others.size());
  out.append("TVPKEVT1");
  const std::array<uint32_t, 2> counts{static_cast<uint32_t>(n), static_cast<uint32_t>(others.size())};
  out.append(reinterpret_cast<const char*>(counts.data()), sizeof(counts));
  for (auto column : {&PackedTracking::times, &PackedTracking::xs, &PackedTracking::ys}) {
    for (const auto* piece : pieces) {
      const auto& values = piece->*column;
      out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
    }
  }
  for (const auto* piece : pieces) out.append(reinterpret_cast<const char*>(piece->kinds.data()), piece->kinds.size());
  out.append(others);
  return out;
}

}  // namespace

std::string packed_tracking_bytes(const PackedTracking& packed) { return bytes_of({&packed}, packed.others); }

namespace {

// The last place in `text` where one event ends and the next begins, by
// event_boundary's rule.
std::optional<std::pair<size_t, size_t>> last_event_boundary(std::string_view text) {
  for (size_t j = text.rfind('{'); j != std::string_view::npos && j > 0; j = text.rfind('{', j - 1)) {
    size_t i = j;
    while (i > 0 && is_space(static_cast<unsigned char>(text[i - 1]))) --i;
    if (i == 0 || text[i - 1] != ',') continue;
    --i;
    while (i > 0 && is_space(static_cast<unsigned char>(text[i - 1]))) --i;
    if (i > 0 && text[i - 1] == '}') return std::pair{i, j};
  }
  return std::nullopt;
}

// Where a chunk lies in the list, from where its piece lies.
Place chunk_place(Place piece, bool first, bool last) {
  const bool opens = first && (piece == Place::kWhole || piece == Place::kFirst);
  const bool closes = last && (piece == Place::kWhole || piece == Place::kLast);
  return opens && closes ? Place::kWhole : opens ? Place::kFirst : closes ? Place::kLast : Place::kMiddle;
}

// An event longer than this is not the tracker's.
constexpr size_t kMaxCarry = 1u << 20;

// Bytes [from, to) of the file, which begin and end at events, packed a
// chunk at a time through one buffer: the whole file held at once (370 MB
// for eight hours of events) cost more in fresh pages than in scanning.
std::optional<PackedTracking> pack_file_piece(const platform::RegularFileReader& reader, uint64_t from, uint64_t to,
                                              Place place, size_t chunk_bytes) {
  // No event at all is not the plain shape (an empty file, say).
  if (from >= to) return std::nullopt;
  Columns out;
  reserve_for(out, to - from);
  std::string buffer;
  size_t held = 0;  // the start of an event carried over from the last chunk
  bool first = true;
  for (uint64_t at = from; at < to;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk_bytes, to - at));
    if (buffer.size() < held + want) buffer.resize(held + want);
    auto got = reader.read_at(at, buffer.data() + held, want);
    // Cut short while it was read: the page reads what is left.
    if (!got || *got != want) return std::nullopt;
    at += want;
    const std::string_view text(buffer.data(), held + want);
    const bool last = at >= to;
    size_t end = text.size();
    size_t next = text.size();
    if (!last) {
      const auto cut = last_event_boundary(text);
      if (!cut) {
        if (text.size() > kMaxCarry) return std::nullopt;
        held = text.size();
        continue;
      }
      end = cut->first;
      next = cut->second;
    }
    if (!pack_into(text.substr(0, end), chunk_place(place, first, last), out)) return std::nullopt;
    first = false;
    held = text.size() - next;
    std::memmove(buffer.data(), buffer.data() + next, held);
  }
  return std::move(out.packed);
}

}  // namespace

std::optional<std::string> packed_tracking_file(const std::filesystem::path& file, size_t chunk_bytes) {
  auto reader = platform::RegularFileReader::open(file);
  if (!reader) return std::nullopt;
  // Measured once: a file that grows meanwhile is read to this length.
  const uint64_t size = reader->size();
  if (size > kPackedMaxBytes) return std::nullopt;
  const auto window = [&](uint64_t at) -> std::optional<std::string> {
    std::string bytes(static_cast<size_t>(std::min<uint64_t>(size - std::min(at, size), kHeadBytes)), '\0');
    auto got = reader->read_at(at, bytes.data(), bytes.size());
    if (!got) return std::nullopt;
    bytes.resize(*got);
    return bytes;
  };
  // The file's first events first: one of another shape (a hundred
  // megabytes of zeros) is left to the page without being read whole.
  {
    const auto head = window(0);
    if (!head) return std::nullopt;
    const auto cut = event_boundary(*head, 0);
    // The tracker's events are a few hundred bytes: a longer file shows a
    // boundary between two of them within its start.
    if (!cut && head->size() < size) return std::nullopt;
    if (cut && !pack_piece(std::string_view(*head).substr(0, cut->first), Place::kFirst)) return std::nullopt;
  }
  // Pieces read in parallel, each starting at the first event after an even
  // share of the file.
  const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxThreads);
  const uint64_t count = std::min<uint64_t>(threads, size / kPackedPieceBytes + 1);
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  uint64_t start = 0;
  for (uint64_t k = 1; k < count; ++k) {
    const uint64_t share = std::max(start, k * size / count);
    const auto bytes = window(share);
    if (!bytes) return std::nullopt;
    const auto cut = event_boundary(*bytes, 0);
    if (!cut) break;
    ranges.emplace_back(start, share + cut->first);
    start = share + cut->second;
  }
  ranges.emplace_back(start, size);
  auto packed = read_pieces(ranges.size(), [&](size_t i, Place place) {
    return pack_file_piece(*reader, ranges[i].first, ranges[i].second, place, chunk_bytes);
  });
  std::vector<PackedTracking> pieces;
  size_t events = 0;
  for (auto& piece : packed) {
    if (!piece) return std::nullopt;
    events += piece->kinds.size();
    pieces.push_back(std::move(*piece));
  }
  std::vector<const PackedTracking*> order;
  for (const auto& piece : pieces) order.push_back(&piece);
  std::string others = joined_others(pieces);
  // The counts are 32-bit; a file beyond them is the page's to read.
  if (events > UINT32_MAX || others.size() > UINT32_MAX) return std::nullopt;
  return bytes_of(order, others);
}

}  // namespace tavlet::tracking
