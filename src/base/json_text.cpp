/*
 * Parses JSON from outside the process in two passes. A scan of the raw text measures how deeply
 * brackets nest, and only a text within kMaxJsonDepth reaches nlohmann's parser. The parser's
 * exceptions become error results with the library's bracketed prefix removed.
 */
#include "base/json_text.h"

#include <string>

namespace tavlet {
namespace {

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ";
// the rest is the part a person can use.
std::string message_of(const nlohmann::json::exception& error) {
  std::string_view text = error.what();
  if (!text.empty() && text.front() == '[') {
    const size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

template <class Json>
Result<Json> parse_limited(std::string_view text) {
  if (json_nesting_depth(text) > kMaxJsonDepth) {
    return fail("JSON nests deeper than {} levels", kMaxJsonDepth);
  }
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(message_of(error));
  }
}

}  // namespace

// Brackets inside strings are ignored. For example, [[1],{"a":[2]}] gives 3.
size_t json_nesting_depth(std::string_view text) {
  size_t depth = 0;
  size_t deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          // Returns early, so a huge, deeply nested text is not scanned to its end.
          if (deepest > kMaxJsonDepth) return kMaxJsonDepth + 1;
        }
        break;
      case ']':
      case '}':
        // Extra closing brackets never take the depth below zero; the parser reports the syntax
        // error afterwards.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

Result<nlohmann::json> parse_json(std::string_view text) { return parse_limited<nlohmann::json>(text); }

Result<nlohmann::ordered_json> parse_ordered_json(std::string_view text) {
  return parse_limited<nlohmann::ordered_json>(text);
}

}  // namespace tavlet
