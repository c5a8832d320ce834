#include "tracking/packed_columns.h"

#include <optional>
#include <string_view>
#include <utility>

namespace tavlet::tracking {
namespace {

// The nested forms' names: the only capitalised keys of an event type. An
// event type holding one is no flat pointer move.
bool is_nested_form(std::string_view key) { return key == "MouseMove" || key == "Click" || key == "KeyPress"; }

// The element's compact text after the texts before it.
void append_text(std::string& out, simdjson::dom::element element) {
  if (!out.empty()) out += ',';
  out += simdjson::minify(element);
}

std::optional<double> number_of(std::optional<simdjson::dom::element> value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get_double().value_unsafe();
}

}  // namespace

void PackedColumns::reserve(size_t events) {
  packed_.kinds.reserve(events);
  packed_.times.reserve(events);
  packed_.xs.reserve(events);
  packed_.ys.reserve(events);
}

void PackedColumns::add(PackedKind kind, double time, double x, double y) {
  packed_.kinds.push_back(static_cast<uint8_t>(kind));
  packed_.times.push_back(time);
  packed_.xs.push_back(x);
  packed_.ys.push_back(y);
}

void PackedColumns::add_other(simdjson::dom::element event) {
  add(PackedKind::kOther, 0, 0, 0);
  append_text(packed_.others, event);
  packed_.other_ends.push_back(static_cast<uint32_t>(packed_.others.size()));
}

void PackedColumns::add_element(simdjson::dom::element element) {
  simdjson::dom::object event;
  if (element.get_object().get(event) != simdjson::SUCCESS) return;
  if (every_text_) append_text(packed_.texts, element);
  // Absent fields stay unset: a default element refers to no document.
  std::optional<simdjson::dom::element> time;
  std::optional<simdjson::dom::element> type;
  for (const auto field : event) {
    if (field.key == "timestamp_ms") time = field.value;
    if (field.key == "event_type") type = field.value;
  }
  simdjson::dom::object fields;
  const std::optional<double> at = number_of(time);
  if (!at || !type || type->get_object().get(fields) != simdjson::SUCCESS) return add_other(element);
  std::optional<simdjson::dom::element> kind;
  std::optional<simdjson::dom::element> x;
  std::optional<simdjson::dom::element> y;
  for (const auto field : fields) {
    if (is_nested_form(field.key)) return add_other(element);
    if (field.key == "type") kind = field.value;
    if (field.key == "x_ratio") x = field.value;
    if (field.key == "y_ratio") y = field.value;
  }
  std::string_view name;
  if (!kind || kind->get_string().get(name) != simdjson::SUCCESS || name != "mouse_move") return add_other(element);
  const std::optional<double> x_ratio = number_of(x);
  const std::optional<double> y_ratio = number_of(y);
  if (x_ratio && y_ratio) {
    add(PackedKind::kMoveWithRatios, *at, *x_ratio, *y_ratio);
  } else {
    add(PackedKind::kMoveWithoutRatios, *at, 0, 0);
  }
}

PackedTracking joined_columns(std::vector<PackedTracking>& pieces) {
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
    if (!piece.others.empty()) {
      const auto base = static_cast<uint32_t>(all.others.empty() ? 0 : all.others.size() + 1);
      for (uint32_t end : piece.other_ends) all.other_ends.push_back(base + end);
    }
    for (auto [text, into] : {std::pair{&piece.others, &all.others}, std::pair{&piece.texts, &all.texts}}) {
      if (text->empty()) continue;
      if (!into->empty()) *into += ',';
      *into += *text;
    }
    piece = {};
  }
  return all;
}

}  // namespace tavlet::tracking
