#pragma once
// Parsing JSON that came from outside the process: a page's payload, a stored
// document, a tracking file, a manifest. The document tree and everything that
// walks it (copies, comparisons, writers) recurse once per level, so a text
// nested a hundred thousand levels deep would overflow a thread's stack. The
// nesting is measured on the text itself, before any tree exists, and a text
// deeper than the limit is refused like any other malformed text.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace tavlet {

// Far deeper than any document the program writes (a project nests about six
// levels), far shallower than what a thread's stack can walk.
inline constexpr size_t kMaxJsonDepth = 256;

// The deepest nesting of arrays and objects in `text` (strings skipped), or
// kMaxJsonDepth + 1 as soon as the limit is passed.
size_t json_nesting_depth(std::string_view text);

// A whole JSON text: one value and nothing after it but white space. Errors:
// "JSON nests deeper than 256 levels", or the parser's description
// ("syntax error while parsing value - invalid literal; last read: 'NaN'" with
// its position, "number overflow parsing '1e400'").
Result<nlohmann::json> parse_json(std::string_view text);
Result<nlohmann::ordered_json> parse_ordered_json(std::string_view text);

}  // namespace tavlet
