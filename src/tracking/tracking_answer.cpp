// The tracking file as the compact JSON text of an answer. simdjson checks the
// whole text (syntax, numbers, the UTF-8 of every string, the nesting) at
// several hundred megabytes a second, and its minifier then drops the
// whitespace: the answer is the file's own text, values and key order
// unchanged, without a document walked or written back. A long recording's
// file of 100,000 events (20 MB) takes 120-230 ms, most of it the kernel
// handing out fresh memory.
//
// An element of the list that is not an object is no event: a file of fifty
// million zeros would otherwise answer fifty million "events". Such elements
// are left out of the answer, the objects kept as their text stands.
#include <algorithm>
#include <string>

#include <simdjson.h>

#include "base/json_text.h"
#include "tracking/tracking_file.h"
#include "platform/huge_pages.h"
#include "platform/regular_file.h"

namespace tavlet::tracking {

namespace {

// What of the parsed value the answer keeps: all of it (any value but a list
// holding something other than objects), none of it (a list without objects)
// or its list's objects.
enum class Keep { kNone = 0, kAll, kObjects };

Keep what_to_keep(simdjson::dom::element root) {
  simdjson::dom::array list;
  if (root.get_array().get(list) != simdjson::SUCCESS) return Keep::kAll;
  size_t objects = 0;
  for (simdjson::dom::element element : list) objects += element.is_object() ? 1 : 0;
  return objects == list.size() ? Keep::kAll : objects == 0 ? Keep::kNone : Keep::kObjects;
}

// The objects of the checked list `text` in their order, as they stand;
// `text` is followed by at least simdjson::SIMDJSON_PADDING readable bytes.
std::string objects_of(std::string_view text) {
  simdjson::ondemand::parser parser;
  auto document = parser.iterate(text.data(), text.size(), text.size() + simdjson::SIMDJSON_PADDING);
  simdjson::ondemand::array list;
  if (document.get_array().get(list) != simdjson::SUCCESS) return "[]";
  std::string kept = "[";
  for (auto element : list) {
    simdjson::ondemand::json_type type;
    if (element.type().get(type) != simdjson::SUCCESS) return "[]";
    if (type != simdjson::ondemand::json_type::object) continue;
    simdjson::ondemand::object object;
    std::string_view raw;
    if (element.get_object().get(object) != simdjson::SUCCESS || object.raw_json().get(raw) != simdjson::SUCCESS) {
      return "[]";
    }
    if (kept.size() > 1) kept += ',';
    kept += raw;
  }
  kept += ']';
  return kept;
}

// `text` is followed by at least simdjson::SIMDJSON_PADDING readable bytes
// when `padded`; otherwise the parser works on a padded copy.
std::string answer_text(std::string_view text, bool padded) {
  // The depth limit keeps the answer within what the page's reader and every
  // later walker accept.
  Keep keep = Keep::kNone;
  {
    simdjson::dom::parser parser;
    if (parser.allocate(std::max<size_t>(text.size(), 1), kMaxJsonDepth) != simdjson::SUCCESS) return "[]";
    const auto parsed = padded ? parser.parse(text.data(), text.size(), false)
                               : parser.parse(simdjson::padded_string(text));
    if (parsed.error() != simdjson::SUCCESS) return "[]";
    keep = what_to_keep(parsed.value_unsafe());
  }
  if (keep == Keep::kNone) return "[]";
  std::string out;
  // Room for the padding the list's second reading needs.
  out.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  platform::advise_huge_pages(out.data(), out.capacity());
  bool minified = true;
  out.resize_and_overwrite(text.size(), [&](char* data, size_t size) {
    size_t length = 0;
    minified = simdjson::minify(text.data(), size, data, length) == simdjson::SUCCESS;
    return minified ? length : 0;
  });
  if (!minified) return "[]";
  return keep == Keep::kObjects ? objects_of(out) : out;
}

}  // namespace

std::string tracking_json_answer_text(std::string_view text) { return answer_text(text, false); }

std::string load_tracking_file_answer(const std::filesystem::path& file) {
  // Unreadable, not a regular file, too large, malformed or too deep: the
  // session has no tracking data.
  auto text = platform::read_regular_file(file, platform::kDocumentMaxBytes, simdjson::SIMDJSON_PADDING);
  if (!text) return "[]";
  return answer_text(*text, text->capacity() - text->size() >= simdjson::SIMDJSON_PADDING);
}

}  // namespace tavlet::tracking
