// The tracking file as the compact JSON text of an answer. simdjson checks the
// whole text (syntax, numbers, the UTF-8 of every string, the nesting) at
// several hundred megabytes a second, and its minifier then drops the
// whitespace: the answer is the file's own text, values and key order
// unchanged, without a document walked or written back. A long recording's
// file of 100,000 events (20 MB) takes 120-230 ms, most of it the kernel
// handing out fresh memory.
#include <algorithm>
#include <string>

#include <simdjson.h>

#include "base/json_text.h"
#include "tracking/tracking_file.h"
#include "platform/huge_pages.h"
#include "platform/regular_file.h"

namespace tavlet::tracking {

namespace {

// `text` is followed by at least simdjson::SIMDJSON_PADDING readable bytes
// when `padded`; otherwise the parser works on a padded copy.
std::string answer_text(std::string_view text, bool padded) {
  // The depth limit keeps the answer within what the page's reader and every
  // later walker accept.
  simdjson::dom::parser parser;
  if (parser.allocate(std::max<size_t>(text.size(), 1), kMaxJsonDepth) != simdjson::SUCCESS) return "[]";
  const auto parsed = padded ? parser.parse(text.data(), text.size(), false)
                             : parser.parse(simdjson::padded_string(text));
  if (parsed.error() != simdjson::SUCCESS) return "[]";
  std::string out;
  out.reserve(text.size());
  platform::advise_huge_pages(out.data(), out.capacity());
  bool minified = true;
  out.resize_and_overwrite(text.size(), [&](char* data, size_t size) {
    size_t length = 0;
    minified = simdjson::minify(text.data(), size, data, length) == simdjson::SUCCESS;
    return minified ? length : 0;
  });
  return minified ? out : std::string("[]");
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
