#include "tracking/json_value_end.h"

#include "base/json_text.h"

namespace tavlet::tracking {

Result<std::optional<size_t>> JsonValueEnd::feed(std::string_view run, bool final) {
  const char* const data = run.data();
  const size_t n = run.size();
  if (!started_ && n > 0) {
    started_ = true;
    scalar_ = data[0] != '{' && data[0] != '[' && data[0] != '"';
  }
  for (size_t i = 0; i < n; ++i) {
    const char c = data[i];
    if (in_string_) {
      if (escape_) {
        escape_ = false;
      } else if (c == '\\') {
        escape_ = true;
      } else if (c == '"') {
        in_string_ = false;
        if (depth_ == 0) return i + 1;
      }
      continue;
    }
    if (scalar_) {
      if (is_json_space(c) || c == ',' || c == ']' || c == '}' || c == '[' || c == '{' || c == '"') return i;
      continue;
    }
    if (c == '"') {
      in_string_ = true;
    } else if (c == '{' || c == '[') {
      // The list around the element is one level.
      if (++depth_ + 1 > kMaxJsonDepth) return fail("JSON nests deeper than {} levels", kMaxJsonDepth);
    } else if (c == '}' || c == ']') {
      if (--depth_ == 0) return i + 1;
    }
  }
  if (scalar_ && final) return n;
  return std::nullopt;
}

}  // namespace tavlet::tracking
