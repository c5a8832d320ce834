// Strict reader of tracking_events.json. nlohmann's SAX parser does the lexing;
// each array element is collected into a small flat tree (duplicate keys and the
// exact number kinds preserved) and decoded before the next one starts, so the
// memory stays bounded by one event.
#include <iterator>
#include <limits>

#include "base/json_text.h"
#include "tracking/tracking_decode.h"
#include "tracking/tracking_file.h"

namespace tavlet::tracking {
namespace {

// A character iterator that reports how far the parser has read, so that
// errors found while decoding can name a line and column.
struct TrackedCursor {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  const char** furthest = nullptr;

  reference operator*() const { return *at; }
  TrackedCursor& operator++() {
    ++at;
    *furthest = at;
    return *this;
  }
  TrackedCursor operator++(int) {
    TrackedCursor before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedCursor& other) const { return at == other.at; }
};

class EventsSax {
 public:
  using json = nlohmann::json;

  EventsSax(std::string_view text, const char** furthest) : text_(text), furthest_(furthest) {}

  bool null() { return value(make(JsonKind::null)); }
  bool boolean(bool b) {
    JsonNode node = make(JsonKind::boolean);
    node.boolean = b;
    return value(std::move(node));
  }
  bool number_integer(int64_t v) {
    JsonNode node = make(JsonKind::integer);
    node.integer = v;
    return value(std::move(node));
  }
  bool number_unsigned(uint64_t v) {
    JsonNode node = make(JsonKind::unsigned_integer);
    node.unsigned_integer = v;
    return value(std::move(node));
  }
  bool number_float(double v, const std::string& raw) {
    JsonNode node = make(JsonKind::floating);
    node.floating = v;
    node.text = raw;
    return value(std::move(node));
  }
  bool string(std::string& s) {
    JsonNode node = make(JsonKind::string);
    node.text = std::move(s);
    return value(std::move(node));
  }
  bool binary(json::binary_t&) { return value(make(JsonKind::null)); }
  bool start_object(size_t) { return open(JsonKind::object); }
  bool start_array(size_t) { return open(JsonKind::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k) {
    pending_key_ = std::move(k);
    return true;
  }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    std::string_view what = e.what();
    if (const size_t end = what.find("] "); what.starts_with("[json.exception") && end != what.npos) {
      what.remove_prefix(end + 2);
    }
    error_ = std::string(what);
    return false;
  }

  std::vector<InputEvent> events;
  std::string error_;

 private:
  static JsonNode make(JsonKind kind) {
    JsonNode node;
    node.kind = kind;
    return node;
  }

  size_t offset() const { return static_cast<size_t>(*furthest_ - text_.data()); }

  bool fail_here(std::string message) {
    error_ = decode_error_text(text_, offset(), message);
    return false;
  }

  // The outer array itself is not stored; only the element being read is.
  bool value(JsonNode node) {
    if (depth_ == 0) return fail_here(fmt::format("invalid type: {}, expected a sequence", describe(node)));
    node.offset = offset();
    if (depth_ == 1) {
      nodes_.clear();
      nodes_.push_back(std::move(node));
      return finish_element();
    }
    attach(std::move(node));
    return true;
  }

  bool open(JsonKind kind) {
    // The decoders walk an element's tree recursively.
    if (static_cast<size_t>(depth_) >= kMaxJsonDepth) {
      return fail_here(fmt::format("JSON nests deeper than {} levels", kMaxJsonDepth));
    }
    if (depth_ == 0) {
      if (kind != JsonKind::array) return fail_here("invalid type: map, expected a sequence");
      depth_ = 1;
      return true;
    }
    JsonNode node = make(kind);
    node.offset = offset();
    if (depth_ == 1) {
      nodes_.clear();
      nodes_.push_back(std::move(node));
    } else {
      attach(std::move(node));
    }
    open_.push_back(static_cast<int32_t>(nodes_.size() - 1));
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ == 0) return true;  // the outer array
    nodes_[static_cast<size_t>(open_.back())].offset = offset();
    open_.pop_back();
    return depth_ == 1 ? finish_element() : true;
  }

  void attach(JsonNode node) {
    const int32_t parent = open_.back();
    node.key = std::move(pending_key_);
    nodes_.push_back(std::move(node));
    const auto index = static_cast<int32_t>(nodes_.size() - 1);
    JsonNode& p = nodes_[static_cast<size_t>(parent)];
    if (p.last_child < 0) {
      p.first_child = index;
    } else {
      nodes_[static_cast<size_t>(p.last_child)].next_sibling = index;
    }
    p.last_child = index;
    ++p.child_count;
  }

  bool finish_element() {
    auto event = decode_input_event(JsonTree{text_, nodes_}, 0);
    if (!event) {
      error_ = std::move(event.error());
      return false;
    }
    events.push_back(std::move(*event));
    return true;
  }

  std::string_view text_;
  const char** furthest_;
  std::vector<JsonNode> nodes_;
  std::vector<int32_t> open_;
  std::string pending_key_;
  int depth_ = 0;
};

}  // namespace

Result<std::vector<InputEvent>> read_tracking_events(std::string_view text) {
  // The file is written without a byte-order mark; the library would skip one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(decode_error_text(text, 1, "expected value"));
  const char* furthest = text.data();
  EventsSax sax(text, &furthest);
  TrackedCursor first{text.data(), &furthest};
  TrackedCursor last{text.data() + text.size(), &furthest};
  if (!nlohmann::json::sax_parse(first, last, &sax)) {
    return std::unexpected(sax.error_.empty() ? std::string("invalid tracking events") : std::move(sax.error_));
  }
  return std::move(sax.events);
}

}  // namespace tavlet::tracking
