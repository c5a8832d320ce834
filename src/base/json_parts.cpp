/*
 * Splits a compact JSON list at its top-level commas in a single scan that tracks bracket depth
 * and whether it is inside a string.
 */
#include "base/json_parts.h"

namespace tavlet {

std::vector<std::string_view> json_list_parts(std::string_view text, size_t part_bytes) {
  std::vector<std::string_view> parts;
  if (text.size() <= part_bytes || text.size() < 2 || text.front() != '[' || text.back() != ']') return parts;
  const std::string_view body = text.substr(1, text.size() - 2);
  size_t start = 0;
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      // A backslash skips the next character, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') ++depth;
    else if (c == ']' || c == '}') --depth;
    else if (c == ',' && depth == 0 && i - start >= part_bytes) {
      // A part ends at the first top-level comma at least part_bytes past its start. With
      // part_bytes 4, the body 1,22,333,4444 gives 1,22 and 333,4444.
      parts.push_back(body.substr(start, i - start));
      start = i + 1;
    }
  }
  // A text whose brackets do not balance is no list of ours: no parts.
  if (depth != 0 || in_string) return {};
  parts.push_back(body.substr(start));
  return parts;
}

}  // namespace tavlet
