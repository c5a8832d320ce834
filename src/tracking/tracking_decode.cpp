// Reading rules of tracking_events.json: exact integers for timestamps and
// pixels, any number for ratios, "type" anywhere in the event object, unknown
// keys ignored, duplicates and missing required fields rejected. Messages follow
// the "invalid type: X, expected Y at line L column C" pattern.
#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include <fmt/format.h>

#include "tracking/tracking_decode.h"

namespace tavlet::tracking {

// Gives the wording of "invalid type" messages: a floating value shows its raw text, so the digits
// appear as written, an object is a "map" and an array a "sequence".
std::string describe(const JsonNode& node) {
  switch (node.kind) {
    case JsonKind::null: return "null";
    case JsonKind::boolean: return fmt::format("boolean `{}`", node.boolean);
    case JsonKind::integer: return fmt::format("integer `{}`", node.integer);
    case JsonKind::unsigned_integer: return fmt::format("integer `{}`", node.unsigned_integer);
    case JsonKind::floating: return fmt::format("floating point `{}`", node.text);
    case JsonKind::string: return fmt::format("string \"{}\"", node.text);
    case JsonKind::object: return "map";
    case JsonKind::array: return "sequence";
  }
  // Reached only for a kind value outside the enum's listed members.
  return "value";
}

std::string decode_error_text(std::string_view text, size_t offset, std::string_view message) {
  offset = std::min(offset, text.size());
  const std::string_view read = text.substr(0, offset);
  const size_t line = 1 + static_cast<size_t>(std::count(read.begin(), read.end(), '\n'));
  const size_t last_break = read.rfind('\n');
  const size_t column = last_break == read.npos ? offset : offset - last_break - 1;
  return fmt::format("{} at line {} column {}", message, line, column);
}

namespace {

// An integer written too large for the library's 64-bit types arrives as a
// floating value; without a point or exponent it is still an integer.
bool is_oversized_integer(const JsonNode& node) {
  // A number such as 18446744073709551616 passes this test and is reported as an out-of-range
  // integer, while 1.5 or 1e3 is reported as a wrong type.
  return node.kind == JsonKind::floating && node.text.find_first_of(".eE") == std::string::npos;
}

// Reads scalar values from the nodes of one tree and puts the node's offset in the tree's text
// into every failure. It keeps a reference, so the tree, its nodes and its text must outlive it.
class Decoder {
 public:
  explicit Decoder(const JsonTree& tree) : tree_(tree) {}

  // The index is not checked: callers pass only first_child and next_sibling links, and their
  // loops stop at -1 before calling.
  const JsonNode& at(int32_t index) const { return tree_.nodes[static_cast<size_t>(index)]; }

  std::unexpected<std::string> error(const JsonNode& node, std::string_view message) const {
    return std::unexpected(decode_error_text(tree_.text, node.offset, message));
  }
  std::unexpected<std::string> wrong_type(const JsonNode& node, std::string_view expected) const {
    return error(node, fmt::format("invalid type: {}, expected {}", describe(node), expected));
  }

  // An unsigned value is taken as it is, and an integer-kind zero (written "-0") counts as 0. Any
  // other integer-kind value, or an oversized one, gives "invalid value", for example "invalid
  // value: integer `-5`, expected u64". Strings, booleans and numbers with a point or exponent
  // give "invalid type" instead.
  Result<uint64_t> u64(const JsonNode& node) const {
    if (node.kind == JsonKind::unsigned_integer) return node.unsigned_integer;
    if (node.kind == JsonKind::integer && node.integer == 0) return 0;  // "-0"
    if (node.kind == JsonKind::integer || is_oversized_integer(node)) {
      const std::string digits = node.kind == JsonKind::integer ? fmt::format("{}", node.integer) : node.text;
      return error(node, fmt::format("invalid value: integer `{}`, expected u64", digits));
    }
    return wrong_type(node, "u64");
  }

  // The integer kind is checked only against the lower bound and the unsigned kind only against
  // the upper one. So 2147483648 and -2147483649 both fail with "invalid value: integer `…`,
  // expected i32", and 1.0 fails as a wrong type.
  Result<int32_t> i32(const JsonNode& node) const {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    if (node.kind == JsonKind::integer && node.integer >= lo) return static_cast<int32_t>(node.integer);
    if (node.kind == JsonKind::unsigned_integer && node.unsigned_integer <= static_cast<uint64_t>(hi)) {
      return static_cast<int32_t>(node.unsigned_integer);
    }
    if (node.kind == JsonKind::integer || node.kind == JsonKind::unsigned_integer || is_oversized_integer(node)) {
      const std::string digits = node.kind == JsonKind::integer ? fmt::format("{}", node.integer)
                                 : node.kind == JsonKind::unsigned_integer ? fmt::format("{}", node.unsigned_integer)
                                                                           : node.text;
      return error(node, fmt::format("invalid value: integer `{}`, expected i32", digits));
    }
    return wrong_type(node, "i32");
  }

  // Any number kind is accepted and narrowed to float, which can round: 16777217 becomes 16777216.
  Result<float> f32(const JsonNode& node) const {
    switch (node.kind) {
      case JsonKind::integer: return static_cast<float>(node.integer);
      case JsonKind::unsigned_integer: return static_cast<float>(node.unsigned_integer);
      case JsonKind::floating: return static_cast<float>(node.floating);
      default: return wrong_type(node, "f32");
    }
  }

  // Only a string is accepted; a number is not turned into text.
  Result<std::string> text(const JsonNode& node) const {
    if (node.kind == JsonKind::string) return node.text;
    return wrong_type(node, "a string");
  }

  // Optional fields: null counts as absent.
  template <class T, class Read>
  Result<std::optional<T>> optional(const JsonNode& node, Read read) const {
    if (node.kind == JsonKind::null) return std::optional<T>{};
    // `read` is a pointer to a Decoder member function, called on this decoder; its error is
    // passed on unchanged.
    auto value = (this->*read)(node);
    if (!value) return std::unexpected(std::move(value.error()));
    return std::optional<T>(std::move(*value));
  }

  // Strict: 0, 1 and "true" are rejected.
  Result<bool> boolean(const JsonNode& node) const {
    if (node.kind == JsonKind::boolean) return node.boolean;
    return wrong_type(node, "a boolean");
  }

 private:
  const JsonTree& tree_;
};

// One variant field: its key, whether it may be missing, and how to store it.
struct FieldRule {
  // Compared exactly with each member's key, case included.
  std::string_view name;
  // Lets the object form leave the key out; the array form still needs every position.
  bool optional = false;
  // Stores the decoded value into a field of the variant that with_rules is building.
  std::function<Status(const JsonNode&)> read;
};

// On success the value is moved into `target`; on failure `target` is left as it was. `target` is
// captured by reference, so the returned function must not be called after that variable is gone.
template <class T>
std::function<Status(const JsonNode&)> into(T& target, std::function<Result<T>(const JsonNode&)> read) {
  return [&target, read = std::move(read)](const JsonNode& node) -> Status {
    auto value = read(node);
    if (!value) return std::unexpected(std::move(value.error()));
    target = std::move(*value);
    return {};
  };
}

// The position here is the tag number that with_rules switches on: 0 mouse_move, 1 click, 2
// key_press, 3 scroll. Reordering these entries remaps every variant.
constexpr std::array<std::string_view, 4> kTags = {"mouse_move", "click", "key_press", "scroll"};

// Accepts an event_type either as an object with a "type" member, or as an array whose first
// element is the tag and whose remaining elements are the fields in rule order.
class EventTypeDecoder {
 public:
  explicit EventTypeDecoder(const Decoder& d) : d_(d) {}

  Result<EventType> decode(int32_t index) {
    const JsonNode& node = d_.at(index);
    if (node.kind == JsonKind::object) return decode_object(node);
    if (node.kind == JsonKind::array) return decode_array(node);
    return d_.wrong_type(node, "internally tagged enum EventType");
  }

 private:
  // Returns the tag's position in kTags. Matching is exact, so "Click" is an unknown variant.
  Result<size_t> tag_of(const JsonNode& node) {
    if (node.kind != JsonKind::string) return d_.wrong_type(node, "variant identifier");
    const auto found = std::find(kTags.begin(), kTags.end(), node.text);
    if (found == kTags.end()) {
      return d_.error(node, fmt::format("unknown variant `{}`, expected one of `mouse_move`, `click`, "
                                        "`key_press`, `scroll`",
                                        node.text));
    }
    return static_cast<size_t>(found - kTags.begin());
  }

  // Works in two passes. The first finds the single "type" member wherever it stands among the
  // members. The second reads the fields with that variant's rules, in document order, so the
  // first bad field in the text is the one reported.
  Result<EventType> decode_object(const JsonNode& object) {
    int32_t tag_index = -1;
    for (int32_t i = object.first_child; i >= 0; i = d_.at(i).next_sibling) {
      if (d_.at(i).key != "type") continue;
      // A second "type" is reported at the second occurrence.
      if (tag_index >= 0) return d_.error(d_.at(i), "duplicate field `type`");
      tag_index = i;
    }
    if (tag_index < 0) return d_.error(object, "missing field `type`");
    auto tag = tag_of(d_.at(tag_index));
    if (!tag) return std::unexpected(std::move(tag.error()));
    return with_rules(*tag, [&](std::span<FieldRule> rules) -> Status {
      // One flag per rule. Click's nine rules are the longest list, so no variant may have more
      // than nine rules.
      std::array<bool, 9> seen{};
      for (int32_t i = object.first_child; i >= 0; i = d_.at(i).next_sibling) {
        const JsonNode& member = d_.at(i);
        for (size_t r = 0; r < rules.size(); ++r) {
          // Keys that match no rule, "type" among them, are passed over.
          if (member.key != rules[r].name) continue;
          if (seen[r]) return d_.error(member, fmt::format("duplicate field `{}`", rules[r].name));
          seen[r] = true;
          if (auto status = rules[r].read(member); !status) return status;
        }
      }
      // Missing fields are reported only after every member has been read, at the object's offset
      // and in rule order.
      for (size_t r = 0; r < rules.size(); ++r) {
        if (!seen[r] && !rules[r].optional) return d_.error(object, fmt::format("missing field `{}`", rules[r].name));
      }
      return {};
    });
  }

  // Every position is required in the array form, optional fields included.
  Result<EventType> decode_array(const JsonNode& array) {
    // An empty array has no tag to choose a variant by.
    if (array.child_count == 0) return d_.error(array, "invalid length 0, expected internally tagged enum EventType");
    auto tag = tag_of(d_.at(array.first_child));
    if (!tag) return std::unexpected(std::move(tag.error()));
    return with_rules(*tag, [&](std::span<FieldRule> rules) -> Status {
      // Scroll needs four elements, for example ["scroll", 3, 10, 20]. Key_press needs key,
      // shortcut and action in that order, so a missing shortcut is written as null: ["key_press",
      // "a", null, "down"].
      if (array.child_count != rules.size() + 1) {
        return d_.error(array, fmt::format("invalid length {}, expected variant {} with {} elements",
                                           array.child_count, kTags[*tag], rules.size() + 1));
      }
      // Starts after the tag. The length check above guarantees one element for each rule.
      int32_t i = d_.at(array.first_child).next_sibling;
      for (FieldRule& rule : rules) {
        if (auto status = rule.read(d_.at(i)); !status) return status;
        i = d_.at(i).next_sibling;
      }
      return {};
    });
  }

  // Builds the chosen variant locally, binds each of its fields to a rule, lets `apply` fill them,
  // and returns the variant only when `apply` succeeds. The rules refer to the local variant, so
  // `apply` must finish inside this call.
  template <class Apply>
  Result<EventType> with_rules(size_t tag, Apply apply) {
    // These wrappers turn Decoder members into callables that `into` accepts as readers.
    auto i32 = [this](const JsonNode& n) { return d_.i32(n); };
    auto f32 = [this](const JsonNode& n) { return d_.f32(n); };
    auto text = [this](const JsonNode& n) { return d_.text(n); };
    auto opt_text = [this](const JsonNode& n) { return d_.optional<std::string>(n, &Decoder::text); };
    auto opt_f32 = [this](const JsonNode& n) { return d_.optional<float>(n, &Decoder::f32); };
    auto opt_bool = [this](const JsonNode& n) { return d_.optional<bool>(n, &Decoder::boolean); };
    switch (tag) {
      case 0: {
        MouseMove m;
        // The order of the rules is also the order of the array form's elements.
        std::array rules = {FieldRule{"x", false, into<int32_t>(m.x, i32)}, FieldRule{"y", false, into<int32_t>(m.y, i32)},
                            FieldRule{"x_ratio", false, into<float>(m.x_ratio, f32)},
                            FieldRule{"y_ratio", false, into<float>(m.y_ratio, f32)},
                            FieldRule{"cursor_type", true, into<std::optional<std::string>>(m.cursor_type, opt_text)}};
        if (auto s = apply(rules); !s) return std::unexpected(std::move(s.error()));
        return m;
      }
      case 1: {
        Click c;
        std::array rules = {FieldRule{"button", false, into<std::string>(c.button, text)},
                            FieldRule{"action", false, into<std::string>(c.action, text)},
                            FieldRule{"x", false, into<int32_t>(c.x, i32)}, FieldRule{"y", false, into<int32_t>(c.y, i32)},
                            FieldRule{"x_ratio", false, into<float>(c.x_ratio, f32)},
                            FieldRule{"y_ratio", false, into<float>(c.y_ratio, f32)},
                            FieldRule{"zoom_trigger", true, into<std::optional<bool>>(c.zoom_trigger, opt_bool)},
                            FieldRule{"zoom_factor", true, into<std::optional<float>>(c.zoom_factor, opt_f32)},
                            FieldRule{"cursor_type", true, into<std::optional<std::string>>(c.cursor_type, opt_text)}};
        if (auto s = apply(rules); !s) return std::unexpected(std::move(s.error()));
        return c;
      }
      case 2: {
        KeyPress k;
        std::array rules = {FieldRule{"key", false, into<std::string>(k.key, text)},
                            FieldRule{"shortcut", true, into<std::optional<std::string>>(k.shortcut, opt_text)},
                            FieldRule{"action", false, into<std::string>(k.action, text)}};
        if (auto s = apply(rules); !s) return std::unexpected(std::move(s.error()));
        return k;
      }
      // Tag 3, scroll; tag_of yields only 0 to 3.
      default: {
        Scroll s;
        std::array rules = {FieldRule{"delta", false, into<int32_t>(s.delta, i32)},
                            FieldRule{"x", false, into<int32_t>(s.x, i32)}, FieldRule{"y", false, into<int32_t>(s.y, i32)}};
        if (auto st = apply(rules); !st) return std::unexpected(std::move(st.error()));
        return s;
      }
    }
  }

  const Decoder& d_;
};

}  // namespace

// Accepts either [timestamp_ms, event_type] or an object holding both keys, in which other keys
// are ignored. The first failure met is returned.
Result<InputEvent> decode_input_event(const JsonTree& tree, int32_t index) {
  const Decoder d(tree);
  const JsonNode& node = d.at(index);
  InputEvent event;
  if (node.kind == JsonKind::array) {
    if (node.child_count != 2) {
      return d.error(node, fmt::format("invalid length {}, expected struct InputEvent with 2 elements", node.child_count));
    }
    auto stamp = d.u64(d.at(node.first_child));
    if (!stamp) return std::unexpected(std::move(stamp.error()));
    // The second element's node index is passed to the decoder, not the node itself.
    auto type = EventTypeDecoder(d).decode(d.at(node.first_child).next_sibling);
    if (!type) return std::unexpected(std::move(type.error()));
    return InputEvent{*stamp, std::move(*type)};
  }
  if (node.kind != JsonKind::object) return d.wrong_type(node, "struct InputEvent");
  bool have_stamp = false;
  bool have_type = false;
  for (int32_t i = node.first_child; i >= 0; i = d.at(i).next_sibling) {
    const JsonNode& member = d.at(i);
    if (member.key == "timestamp_ms") {
      if (have_stamp) return d.error(member, "duplicate field `timestamp_ms`");
      auto stamp = d.u64(member);
      if (!stamp) return std::unexpected(std::move(stamp.error()));
      event.timestamp_ms = *stamp;
      have_stamp = true;
    } else if (member.key == "event_type") {
      if (have_type) return d.error(member, "duplicate field `event_type`");
      // `i` is the member's own node, since a member is its value node with `key` set.
      auto type = EventTypeDecoder(d).decode(i);
      if (!type) return std::unexpected(std::move(type.error()));
      event.event_type = std::move(*type);
      have_type = true;
    }
  }
  // When both fields are missing, timestamp_ms is the one reported.
  if (!have_stamp) return d.error(node, "missing field `timestamp_ms`");
  if (!have_type) return d.error(node, "missing field `event_type`");
  return event;
}

}  // namespace tavlet::tracking
