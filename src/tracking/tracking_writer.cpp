// Writer of tracking_events.json. The layout is fixed byte for byte because the
// editor, the append and the export read the file by key and nesting.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "tracking/tracking_file.h"

namespace tavlet::tracking {
namespace {

// Prints a float in a fixed decimal layout from to_chars' shortest digits. For 1234.5f,
// "1.2345e+03" gives digits 12345 and exponent 3, so four integer digits: "1234.5". For 100.0f,
// "1e+02" gives "100.0"; for 0.5f, "5e-01" gives "0.5".
void append_float(std::string& out, float value) {
  // JSON has no NaN or infinity, so these are written as null.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Zero is handled apart so that negative zero keeps its sign.
  if (value == 0.0f) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits come from to_chars; only the layout is ours.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view sci(buffer, static_cast<size_t>(end - buffer));
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  // Exponents from -6 to 12 are printed as plain decimals; a whole number still ends in ".0".
  if (exponent >= -6 && exponent <= 12) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      const auto int_digits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= int_digits) {
        out += digits;
        out.append(int_digits - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, int_digits);
        out += '.';
        out.append(digits, int_digits);
      }
    }
    return;
  }
  // Outside that range: one digit, the rest after a point, and an exponent without leading zeros,
  // e.g. 1e-7f gives "1e-7".
  out += digits.front();
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  fmt::format_to(std::back_inserter(out), "e{}{}", exponent < 0 ? '-' : '+', std::abs(exponent));
}

void append_string(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default:
        if (c < 0x20) {
          fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Appends the entries of one object, six spaces deep, separated by ",\n".
class Entries {
 public:
  explicit Entries(std::string& out) : out_(out) {}
  // Writes the separator, six-space indent and quoted name, then hands back the output so the
  // caller appends the value right after the colon.
  std::string& key(std::string_view name) {
    out_ += first_ ? "\n      \"" : ",\n      \"";
    first_ = false;
    out_ += name;
    out_ += "\": ";
    return out_;
  }
  void integer(std::string_view name, int64_t value) { fmt::format_to(std::back_inserter(key(name)), "{}", value); }
  void real(std::string_view name, float value) { append_float(key(name), value); }
  void text(std::string_view name, std::string_view value) { append_string(key(name), value); }
  void optional_text(std::string_view name, const std::optional<std::string>& value) {
    if (value) text(name, *value);
  }

 private:
  std::string& out_;
  bool first_ = true;
};

void append_event_type(Entries& e, const MouseMove& m) {
  e.text("type", "mouse_move");
  e.integer("x", m.x);
  e.integer("y", m.y);
  e.real("x_ratio", m.x_ratio);
  e.real("y_ratio", m.y_ratio);
  e.optional_text("cursor_type", m.cursor_type);
}

void append_event_type(Entries& e, const Click& c) {
  e.text("type", "click");
  e.text("button", c.button);
  e.text("action", c.action);
  e.integer("x", c.x);
  e.integer("y", c.y);
  e.real("x_ratio", c.x_ratio);
  e.real("y_ratio", c.y_ratio);
  // Written only when set, as a bare true or false.
  if (c.zoom_trigger) e.key("zoom_trigger") += *c.zoom_trigger ? "true" : "false";
  if (c.zoom_factor) e.real("zoom_factor", *c.zoom_factor);
  e.optional_text("cursor_type", c.cursor_type);
}

void append_event_type(Entries& e, const KeyPress& k) {
  e.text("type", "key_press");
  e.text("key", k.key);
  if (k.shortcut) {
    e.text("shortcut", *k.shortcut);
  } else {
    // Unlike the other optional fields, shortcut is never left out: it is written as null when
    // absent.
    e.key("shortcut") += "null";
  }
  e.text("action", k.action);
}

void append_event_type(Entries& e, const Scroll& s) {
  e.text("type", "scroll");
  e.integer("delta", s.delta);
  e.integer("x", s.x);
  e.integer("y", s.y);
}

}  // namespace

std::string tracking_float_text(float value) {
  std::string out;
  append_float(out, value);
  return out;
}

std::string write_tracking_events(std::span<const InputEvent> events) {
  // An empty list is just "[]", with no line breaks.
  if (events.empty()) return "[]";
  std::string out;
  out.reserve(events.size() * 220);
  out += '[';
  bool first = true;
  for (const InputEvent& event : events) {
    // Each event is indented two spaces, its own keys four and the event_type entries six,
    // separated by ",\n".
    out += first ? "\n  {\n    \"timestamp_ms\": " : ",\n  {\n    \"timestamp_ms\": ";
    first = false;
    fmt::format_to(std::back_inserter(out), "{}", event.timestamp_ms);
    out += ",\n    \"event_type\": {";
    Entries entries(out);
    std::visit([&](const auto& variant) { append_event_type(entries, variant); }, event.event_type);
    out += "\n    }\n  }";
  }
  out += "\n]";
  return out;
}

}  // namespace tavlet::tracking
