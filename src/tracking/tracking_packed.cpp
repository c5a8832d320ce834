#include "tracking/tracking_packed.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include <simdjson.h>

#include "base/json_text.h"
#include "base/log.h"
#include "platform/regular_file.h"

namespace tavlet::tracking {
namespace {

const Logger kLog{"Tavlet"};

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
    // it as out of range: left to the general reader, as overflow is.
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

// The columns of a piece of the file as its events are read.
struct Columns {
  PackedTracking packed;
  bool every_text = false;

  void add(PackedKind kind, double time, double x, double y) {
    packed.kinds.push_back(static_cast<uint8_t>(kind));
    packed.times.push_back(time);
    packed.xs.push_back(x);
    packed.ys.push_back(y);
  }

  // An event's own text, checked, joined compact to the others.
  void add_other(std::string_view text) {
    add(PackedKind::kOther, 0, 0, 0);
    append_compact(packed.others, text);
    packed.other_ends.push_back(static_cast<uint32_t>(packed.others.size()));
  }

  void add_text(std::string_view text) {
    if (every_text) append_compact(packed.texts, text);
  }

  static void append_compact(std::string& out, std::string_view text) {
    if (!out.empty()) out += ',';
    const size_t at = out.size();
    out.resize_and_overwrite(at + text.size(), [&](char* data, size_t) {
      size_t length = 0;
      // The text was checked: minify cannot fail on it.
      if (simdjson::minify(text.data(), text.size(), data + at, length) != simdjson::SUCCESS) length = 0;
      return at + length;
    });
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

// Any other event of the plain shape: its own text. (A move that scan_move
// turned down for its form is no move for JSON.parse either: a time that is
// not a number, a type that is not an object, more than one of them, a
// nested form.)
std::string_view scan_other(Scanner& s) {
  s.pos = 0;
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
  // A record JSON.parse would still take as a move: the general reader
  // judges it.
  if (time && type_is_object && move && !nested) throw NotPlain{};
  return s.slice(open, s.pos);
}


// Follows a JSON value's structure byte by byte, holding none of it, to find
// where the value ends: the rest of an element the scanner above turned down,
// or of one too large to hold.
class ValueEnd {
 public:
  // Fed the value's bytes from its first, in runs; the end (one past the
  // value's last byte in this run), none when the value goes on, or an error
  // when it nests too deep. A number or word at the end of the text ends
  // there when the text is `final`.
  Result<std::optional<size_t>> feed(std::string_view run, bool final) {
    const char* const data = run.data();
    const size_t n = run.size();
    size_t i = 0;
    if (!started_ && n > 0) {
      started_ = true;
      scalar_ = data[0] != '{' && data[0] != '[' && data[0] != '"';
    }
    for (; i < n; ++i) {
      const char c = data[i];
      if (in_string_) {
        if (escape_) {
          escape_ = false;
        } else if (c == '\\') {
          escape_ = true;
        } else if (c == '"') {
          in_string_ = false;
          if (depth_ == 0) return i + 1;
        }
        continue;
      }
      if (scalar_) {
        if (is_space(c) || c == ',' || c == ']' || c == '}' || c == '[' || c == '{' || c == '"') return i;
        continue;
      }
      if (c == '"') {
        in_string_ = true;
      } else if (c == '{' || c == '[') {
        // The list around the element is one level.
        if (++depth_ + 1 > kMaxJsonDepth) return fail("JSON nests deeper than {} levels", kMaxJsonDepth);
      } else if (c == '}' || c == ']') {
        if (--depth_ == 0) return i + 1;
      }
    }
    if (scalar_ && final) return n;
    return std::nullopt;
  }

 private:
  size_t depth_ = 0;
  bool started_ = false;
  bool scalar_ = false;
  bool in_string_ = false;
  bool escape_ = false;
};

// Where a piece of the text lies in the file's list.
enum class Place { kWhole, kFirst, kMiddle, kLast };

// One element read from the start of a text.
struct Element {
  enum class Kind { kRead, kMore, kTooLarge } kind = Kind::kRead;
  size_t end = 0;   // kRead: one past its last byte
  ValueEnd follow;  // kMore, kTooLarge: where the following of its structure stands
  size_t fed = 0;   // kMore: the bytes of it followed so far
};

class PieceReader {
 public:
  PieceReader(const TrackingReadOptions& options, Columns& out) : options_(options), out_(out) {
    // Every element parsed here is at most this long.
    if (parser_.allocate(options.max_event_bytes + 64, kMaxJsonDepth) != simdjson::SUCCESS) allocated_ = false;
  }

  // The element at the start of `text` (which is not white space).
  Result<Element> element(std::string_view text, bool final) {
    const int first = static_cast<unsigned char>(text[0]);
    if (first == '{') {
      // Read ahead to where the event would end: one too large is dropped.
      Scanner s(text.substr(0, options_.max_event_bytes + 1));
      try {
        if (scan_move(s, out_)) {
          out_.add_text(text.substr(0, s.pos));
          return Element{Element::Kind::kRead, s.pos, {}};
        }
        const std::string_view other = scan_other(s);
        out_.add_other(other);
        out_.add_text(other);
        return Element{Element::Kind::kRead, s.pos, {}};
      } catch (const NotPlain&) {
      }
    } else if (first != '[') {
      // A number, word or string among the events: no event. (A number is
      // known to end only where something follows it.)
      Scanner s(text);
      try {
        s.scalar();
        if (s.pos < text.size() || final) return Element{Element::Kind::kRead, s.pos, {}};
      } catch (const NotPlain&) {
      }
    }
    Element found;
    return follow(text, final, found);
  }

  // The element at the start of `text` whose start an earlier call followed
  // (`pending`, of kind kMore): only the bytes it has not seen are followed.
  Result<Element> resume(std::string_view text, bool final, Element pending) { return follow(text, final, pending); }

 private:
  Result<Element> follow(std::string_view text, bool final, Element& found) {
    auto end = found.follow.feed(text.substr(found.fed), final);
    if (!end) return std::unexpected(std::move(end.error()));
    if (!*end) {
      if (text.size() > options_.max_event_bytes) {
        found.kind = Element::Kind::kTooLarge;
        return found;
      }
      if (final) return fail("the list ends inside an event");
      found.kind = Element::Kind::kMore;
      found.fed = text.size();
      return found;
    }
    found.kind = Element::Kind::kRead;
    found.end = found.fed + **end;
    if (found.end > options_.max_event_bytes) {
      ++out_.packed.dropped;
      return found;
    }
    if (auto read = general(text.substr(0, found.end)); !read) return std::unexpected(std::move(read.error()));
    return found;
  }

  // An element of any shape, checked whole by simdjson: an object is an
  // event, packed as JSON.parse would read it (the last of a repeated key
  // holds); anything else is none.
  Status general(std::string_view text) {
    if (!allocated_) return fail("out of memory");
    simdjson::dom::element root;
    if (const auto error = parser_.parse(text.data(), text.size(), true).get(root); error != simdjson::SUCCESS) {
      return fail("not valid JSON: {}", simdjson::error_message(error));
    }
    simdjson::dom::object event;
    if (root.get_object().get(event) != simdjson::SUCCESS) return {};
    // Absent fields stay unset: a default element refers to no document.
    std::optional<simdjson::dom::element> time;
    std::optional<simdjson::dom::element> type;
    for (const auto field : event) {
      if (field.key == "timestamp_ms") time = field.value;
      if (field.key == "event_type") type = field.value;
    }
    out_.add_text(text);
    simdjson::dom::object fields;
    if (!time || !time->is_number() || !type || type->get_object().get(fields) != simdjson::SUCCESS) {
      out_.add_other(text);
      return {};
    }
    std::optional<simdjson::dom::element> kind;
    std::optional<simdjson::dom::element> x;
    std::optional<simdjson::dom::element> y;
    for (const auto field : fields) {
      if (is_nested_form(field.key)) {
        out_.add_other(text);
        return {};
      }
      if (field.key == "type") kind = field.value;
      if (field.key == "x_ratio") x = field.value;
      if (field.key == "y_ratio") y = field.value;
    }
    std::string_view name;
    if (!kind || kind->get_string().get(name) != simdjson::SUCCESS || name != "mouse_move") {
      out_.add_other(text);
      return {};
    }
    const double at = time->get_double().value_unsafe();
    if (x && y && x->is_number() && y->is_number()) {
      out_.add(PackedKind::kMoveWithRatios, at, x->get_double().value_unsafe(), y->get_double().value_unsafe());
    } else {
      out_.add(PackedKind::kMoveWithoutRatios, at, 0, 0);
    }
    return {};
  }

  const TrackingReadOptions& options_;
  Columns& out_;
  simdjson::dom::parser parser_;
  bool allocated_ = true;
};

// Reads bytes of the file (or text) at an offset; short only at its end.
using ReadAt = std::function<Result<size_t>(uint64_t offset, char* out, size_t length)>;

// The events of bytes [from, to), which begin and end at events (or at the
// list's brackets, by `place`), read a chunk at a time through one buffer:
// the whole file held at once (370 MB for eight hours of events) cost more in
// fresh pages than in scanning. Only an event being read is carried from one
// chunk to the next, and none longer than an event may be.
Result<PackedTracking> read_piece(const ReadAt& read_at, uint64_t from, uint64_t to, Place place,
                                  const TrackingReadOptions& options) {
  Columns out;
  out.every_text = options.every_text;
  // Room for the events of the piece: some 210 bytes of indented text each.
  const size_t expected = static_cast<size_t>((to - from) / 200 + 16);
  out.packed.kinds.reserve(expected);
  out.packed.times.reserve(expected);
  out.packed.xs.reserve(expected);
  out.packed.ys.reserve(expected);
  PieceReader reader(options, out);
  enum class Expect { kOpen, kFirst, kElement, kAfter, kEnd };
  Expect expect = place == Place::kWhole || place == Place::kFirst ? Expect::kOpen : Expect::kElement;
  const bool closes = place == Place::kWhole || place == Place::kLast;
  std::string buffer;
  size_t held = 0;
  std::optional<ValueEnd> passing;  // an event too large, being passed over
  std::optional<Element> pending;   // an event begun in an earlier chunk, carried
  for (uint64_t at = from;;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(options.chunk_bytes, to - at));
    if (buffer.size() < held + want) buffer.resize(held + want);
    auto got = read_at(at, buffer.data() + held, want);
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got != want) return fail("the file changed while it was read");
    at += want;
    const bool final = at >= to;
    const std::string_view text(buffer.data(), held + want);
    size_t pos = 0;
    size_t carry = text.size();
    if (passing) {
      auto end = passing->feed(text, final);
      if (!end) return std::unexpected(std::move(end.error()));
      if (*end) {
        pos = **end;
        passing.reset();
        ++out.packed.dropped;
        expect = Expect::kAfter;
      } else {
        pos = text.size();
      }
    }
    while (!passing) {
      while (pos < text.size() && is_space(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos == text.size()) break;
      const char c = text[pos];
      if (expect == Expect::kOpen) {
        if (c != '[') return fail("not a list of events");
        ++pos;
        expect = Expect::kFirst;
      } else if (expect == Expect::kAfter) {
        if (c == ',') {
          expect = Expect::kElement;
        } else if (c == ']' && closes) {
          expect = Expect::kEnd;
        } else {
          return fail("not valid JSON: '{}' after an event", c);
        }
        ++pos;
      } else if (expect == Expect::kFirst && c == ']') {
        ++pos;
        expect = Expect::kEnd;
      } else if (expect == Expect::kEnd) {
        return fail("not valid JSON: text after the list");
      } else {
        auto element = pending ? reader.resume(text.substr(pos), final, *pending) : reader.element(text.substr(pos), final);
        pending.reset();
        if (!element) return std::unexpected(std::move(element.error()));
        if (element->kind == Element::Kind::kMore) {
          pending = *element;
          carry = pos;
          break;
        }
        if (element->kind == Element::Kind::kTooLarge) {
          passing = element->follow;
          break;
        }
        pos += element->end;
        expect = Expect::kAfter;
      }
    }
    if (final) {
      if (passing || carry < text.size()) return fail("the list ends inside an event");
      if (closes ? expect != Expect::kEnd : expect != Expect::kAfter) return fail("the list is cut short");
      return std::move(out.packed);
    }
    held = text.size() - carry;
    std::memmove(buffer.data(), buffer.data() + carry, held);
  }
}

// The first place at or after `from` where one event ends and the next
// begins ("}", ",", "{" with whitespace between); as [end, next). Inside a
// string or a deeper value these bytes may stand together too: a piece cut
// there does not read to its end, and the file is then read in one piece.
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
// How far past an even share of the file a boundary is looked for.
constexpr size_t kBoundaryWindow = 64u << 10;
// Larger files (some forty hours of 60 Hz moves) are not read: their counts
// would not fit the columns' header.
constexpr uint64_t kMaxFileBytes = 2ull << 30;

// The pieces' columns as one.
PackedTracking joined(std::vector<PackedTracking>& pieces) {
  if (pieces.size() == 1) return std::move(pieces.front());
  PackedTracking all;
  size_t events = 0;
  for (const auto& piece : pieces) events += piece.kinds.size();
  all.kinds.reserve(events);
  all.times.reserve(events);
  all.xs.reserve(events);
  all.ys.reserve(events);
  for (auto& piece : pieces) {
    all.kinds.insert(all.kinds.end(), piece.kinds.begin(), piece.kinds.end());
    all.times.insert(all.times.end(), piece.times.begin(), piece.times.end());
    all.xs.insert(all.xs.end(), piece.xs.begin(), piece.xs.end());
    all.ys.insert(all.ys.end(), piece.ys.begin(), piece.ys.end());
    all.dropped += piece.dropped;
    for (auto [text, into] : {std::pair{&piece.others, &all.others}, std::pair{&piece.texts, &all.texts}}) {
      if (text->empty()) continue;
      if (into == &all.others) {
        const auto base = static_cast<uint32_t>(all.others.empty() ? 0 : all.others.size() + 1);
        for (uint32_t end : piece.other_ends) all.other_ends.push_back(base + end);
      }
      if (!into->empty()) *into += ',';
      *into += *text;
    }
  }
  return all;
}

Result<PackedTracking> read_events(const ReadAt& read_at, uint64_t size, const TrackingReadOptions& options) {
  if (size == 0) return fail("the file is empty");
  if (size > kMaxFileBytes) return fail("the file is larger than {} bytes", kMaxFileBytes);
  // Pieces read in parallel, each starting at the first event after an even
  // share of the file: eight hours of events took most of a second on one thread.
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
  std::vector<Result<PackedTracking>> read(ranges.size(), fail("not read"));
  {
    std::vector<std::jthread> workers;
    for (size_t i = 0; i < ranges.size(); ++i) {
      const size_t n = ranges.size();
      const Place place = n == 1 ? Place::kWhole : i == 0 ? Place::kFirst : i + 1 == n ? Place::kLast : Place::kMiddle;
      auto run = [&, i, place] {
        try {
          read[i] = read_piece(read_at, ranges[i].first, ranges[i].second, place, options);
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
      if (ranges.size() == 1) return std::unexpected(std::move(piece.error()));
      auto whole = read_piece(read_at, 0, size, Place::kWhole, options);
      if (!whole) return whole;
      pieces.clear();
      pieces.push_back(std::move(*whole));
      break;
    }
    pieces.push_back(std::move(*piece));
  }
  PackedTracking all = joined(pieces);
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

namespace {

// A file that holds one JSON value other than a list is answered as it stands
// (compact), as the command always has; it holds no events, so it can be no
// larger than one event may be.
std::optional<std::string> other_value_text(const std::filesystem::path& file) {
  auto text = platform::read_regular_file(file, kMaxEventBytes, simdjson::SIMDJSON_PADDING);
  if (!text) return std::nullopt;
  simdjson::dom::parser parser;
  if (parser.allocate(std::max<size_t>(text->size(), 1), kMaxJsonDepth) != simdjson::SUCCESS) return std::nullopt;
  simdjson::dom::element root;
  if (parser.parse(text->data(), text->size(), false).get(root) != simdjson::SUCCESS || root.is_array()) {
    return std::nullopt;
  }
  return simdjson::minify(root);
}

}  // namespace

std::string load_tracking_file_answer(const std::filesystem::path& file) {
  TrackingReadOptions options;
  options.every_text = true;
  auto packed = read_tracking_file(file, options);
  if (!packed) {
    if (auto other = other_value_text(file)) return *other;
    kLog.info("tracking file '{}' holds no events: {}", file.string(), packed.error());
    return "[]";
  }
  return "[" + packed->texts + "]";
}

}  // namespace tavlet::tracking
