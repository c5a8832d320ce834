// The answer of the command get_tracking_events, from the one reader.
#include <algorithm>
#include <optional>

#include <simdjson.h>

#include "base/json_text.h"
#include "base/log.h"
#include "platform/regular_file.h"
#include "tracking/tracking_packed.h"

namespace tavlet::tracking {
namespace {

const Logger kLog{"Tavlet"};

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
