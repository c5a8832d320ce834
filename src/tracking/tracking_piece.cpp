#include "tracking/tracking_piece.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "base/json_text.h"
#include "tracking/element_run.h"
#include "tracking/json_value_end.h"
#include "tracking/packed_columns.h"

namespace tavlet::tracking {
namespace {

// simdjson's parser for runs of elements and for single elements. A run is
// parsed as a list of its own where it stands: the bytes on either side of it
// stand for the list's brackets meanwhile. A single element is parsed from a
// padded copy.
class ElementParser {
 public:
  ElementParser(size_t run_bytes, size_t max_event_bytes) {
    allocated_ = parser_.allocate(run_bytes + 2, kMaxJsonDepth) == simdjson::SUCCESS;
    copy_.reserve(max_event_bytes + simdjson::SIMDJSON_PADDING);
  }

  bool allocated() const { return allocated_; }

  // The run of `length` bytes at `first` into `out`, all or none: false when
  // it is no list of as many elements as it was taken for, of the kinds whose
  // boundaries were found (a boundary guessed where there is none, or damage
  // that the elements read one by one will name). The byte before `first`
  // and those from `first + length` to simdjson's padding past it must be
  // the caller's.
  bool read_run(char* first, size_t length, const ElementRun& run, PackedColumns& out) {
    const char before = first[-1];
    const char after = first[length];
    first[-1] = '[';
    first[length] = ']';
    simdjson::dom::array list;
    const auto error = parser_.parse(first - 1, length + 2, false).get_array().get(list);
    first[-1] = before;
    first[length] = after;
    if (error != simdjson::SUCCESS) return false;
    size_t count = 0;
    for (const auto element : list) {
      const auto type = element.type();
      const bool found = run.objects ? type == simdjson::dom::element_type::OBJECT
                                     : type != simdjson::dom::element_type::STRING && type != simdjson::dom::element_type::ARRAY;
      if (!found) return false;
      ++count;
    }
    if (count != run.boundaries + 1) return false;
    for (const auto element : list) out.add_element(element);
    return true;
  }

  // One element into `out`, or why it is no valid JSON.
  Status read_one(std::string_view text, PackedColumns& out) {
    simdjson::dom::element element;
    if (const auto error = parse(text).get(element); error != simdjson::SUCCESS) {
      return fail("not valid JSON: {}", simdjson::error_message(error));
    }
    out.add_element(element);
    return {};
  }

 private:
  simdjson::simdjson_result<simdjson::dom::element> parse(std::string_view text) {
    copy_.assign(text);
    const bool padded = copy_.capacity() >= copy_.size() + simdjson::SIMDJSON_PADDING;
    return parser_.parse(copy_.data(), copy_.size(), !padded);
  }

  simdjson::dom::parser parser_;
  std::string copy_;
  bool allocated_ = false;
};

// An element read one by one, from the start of a text.
struct Element {
  enum class Kind { kRead, kMore, kTooLarge } kind = Kind::kRead;
  size_t end = 0;       // kRead: one past its last byte
  JsonValueEnd follow;  // kMore, kTooLarge: where the following of its structure stands
  size_t fed = 0;       // kMore: the bytes of it followed so far
};

// The element at the start of `text` whose structure `found` has followed
// through its first `found.fed` bytes (none for a new one): read into `out`,
// passed over when larger than an event may be, or to be carried on.
Result<Element> read_element(std::string_view text, bool final, Element found, ElementParser& parser,
                             PackedColumns& out, size_t max_event_bytes) {
  auto end = found.follow.feed(text.substr(found.fed), final);
  if (!end) return std::unexpected(std::move(end.error()));
  if (!*end) {
    if (text.size() > max_event_bytes) {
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
  if (found.end > max_event_bytes) {
    out.add_dropped();
    return found;
  }
  if (auto read = parser.read_one(text.substr(0, found.end), out); !read) return std::unexpected(std::move(read.error()));
  return found;
}

}  // namespace

Result<PackedTracking> read_piece(const ReadAt& read_at, uint64_t from, uint64_t to, Place place,
                                  const TrackingReadOptions& options) {
  PackedColumns out(options.every_text);
  // Room for the events of the piece: some 210 bytes of indented text each.
  out.reserve(static_cast<size_t>((to - from) / 200 + 16));
  ElementParser parser(options.chunk_bytes + options.max_event_bytes, options.max_event_bytes);
  if (!parser.allocated()) return fail("out of memory");
  enum class Expect { kOpen, kFirst, kElement, kAfter, kEnd };
  Expect expect = place == Place::kWhole || place == Place::kFirst ? Expect::kOpen : Expect::kElement;
  const bool closes = place == Place::kWhole || place == Place::kLast;
  // The text read stands one byte in, with room after it for simdjson's
  // padding: a run parsed where it stands needs a byte on either side.
  std::string buffer;
  size_t held = 0;
  std::optional<JsonValueEnd> passing;  // an event too large, being passed over
  std::optional<Element> pending;       // an event begun in an earlier chunk, carried
  // Elements before this offset are read one by one: a run there did not parse.
  uint64_t one_by_one_until = from;
  for (uint64_t at = from;;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(options.chunk_bytes, to - at));
    if (buffer.size() < held + want + 2 + simdjson::SIMDJSON_PADDING) {
      buffer.resize(held + want + 2 + simdjson::SIMDJSON_PADDING);
    }
    char* const data = buffer.data() + 1;
    auto got = read_at(at, data + held, want);
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got != want) return fail("the file changed while it was read");
    const uint64_t text_at = at - held;
    at += want;
    const bool final = at >= to;
    const std::string_view text(data, held + want);
    size_t pos = 0;
    size_t carry = text.size();
    if (passing) {
      auto end = passing->feed(text, final);
      if (!end) return std::unexpected(std::move(end.error()));
      if (*end) {
        pos = **end;
        passing.reset();
        out.add_dropped();
        expect = Expect::kAfter;
      } else {
        pos = text.size();
      }
    }
    while (!passing) {
      while (pos < text.size() && is_json_space(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos == text.size()) break;
      const char c = text[pos];
      if (expect == Expect::kOpen) {
        if (c != '[') return fail("not a list of events");
        ++pos;
        expect = Expect::kFirst;
        continue;
      }
      if (expect == Expect::kAfter) {
        if (c == ',') {
          expect = Expect::kElement;
        } else if (c == ']' && closes) {
          expect = Expect::kEnd;
        } else {
          return fail("not valid JSON: '{}' after an event", c);
        }
        ++pos;
        continue;
      }
      if (expect == Expect::kFirst && c == ']') {
        ++pos;
        expect = Expect::kEnd;
        continue;
      }
      if (expect == Expect::kEnd) return fail("not valid JSON: text after the list");
      // The common case: the elements up to the chunk's last boundary
      // between them parsed as one list.
      if (!pending && text_at + pos >= one_by_one_until) {
        const RunEnd reach = !final ? RunEnd::kLastBoundary : closes ? RunEnd::kListEnd : RunEnd::kTextEnd;
        const std::string_view rest = text.substr(pos);
        const ElementRun run = find_element_run(rest, reach);
        if (run.end > 0) {
          if (run.longest <= options.max_event_bytes &&
              parser.read_run(data + pos, run.end, run, out)) {
            pos += run.end;
            expect = Expect::kAfter;
            continue;
          }
          one_by_one_until = text_at + pos + run.end;
        }
      }
      auto element = read_element(text.substr(pos), final, pending.value_or(Element{}), parser, out,
                                  options.max_event_bytes);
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
    if (final) {
      if (passing || carry < text.size()) return fail("the list ends inside an event");
      if (closes ? expect != Expect::kEnd : expect != Expect::kAfter) return fail("the list is cut short");
      return out.take();
    }
    held = text.size() - carry;
    std::memmove(data, data + carry, held);
  }
}

}  // namespace tavlet::tracking
