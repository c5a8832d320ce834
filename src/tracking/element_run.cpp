#include "tracking/element_run.h"

#include <algorithm>

#include "tracking/json_value_end.h"

namespace tavlet::tracking {
namespace {

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
// The last byte of an object, a number, true, false or null.
constexpr bool ends_element(int c) { return c == '}' || is_digit(c) || c == 'e' || c == 'l'; }
// The first byte of an object, a number, true, false or null.
constexpr bool starts_element(int c) { return c == '{' || c == '-' || is_digit(c) || c == 't' || c == 'f' || c == 'n'; }

// The last byte before `to` that is not white space; `to` when none.
size_t last_solid_before(std::string_view text, size_t to) {
  for (size_t i = to; i > 0; --i) {
    if (!is_json_space(static_cast<unsigned char>(text[i - 1]))) return i - 1;
  }
  return to;
}

// The first byte at or after `from` that is not white space; the text's size when none.
size_t first_solid_after(std::string_view text, size_t from) {
  while (from < text.size() && is_json_space(static_cast<unsigned char>(text[from]))) ++from;
  return from;
}

}  // namespace

ElementRun find_element_run(std::string_view text, RunEnd reach) {
  ElementRun run;
  run.objects = !text.empty() && text[0] == '{';
  // The events are found by their '{', of which there are fewer than commas.
  const char mark = run.objects ? '{' : ',';
  size_t start = 0;     // where the current element starts
  size_t last_end = 0;  // one past the element before the last boundary
  size_t found = 0;
  for (size_t at = text.find(mark, 1); at != std::string_view::npos; at = text.find(mark, at + 1)) {
    size_t comma = at;
    size_t next = at;
    if (run.objects) {
      comma = last_solid_before(text, at);
      if (comma == at || text[comma] != ',') continue;
    } else {
      next = first_solid_after(text, at + 1);
      if (next == text.size() || !starts_element(static_cast<unsigned char>(text[next]))) continue;
    }
    const size_t before = last_solid_before(text, comma);
    if (before == comma) continue;
    const int last = static_cast<unsigned char>(text[before]);
    if (run.objects ? last != '}' : !ends_element(last)) continue;
    run.longest = std::max(run.longest, before + 1 - start);
    last_end = before + 1;
    start = next;
    ++found;
  }
  if (reach == RunEnd::kLastBoundary) {
    if (found == 0) return {};
    run.end = last_end;
    run.boundaries = found - 1;
    return run;
  }
  size_t end = text.size();
  if (reach == RunEnd::kListEnd) {
    const size_t close = last_solid_before(text, text.size());
    if (close == text.size() || text[close] != ']') return {};
    end = close;
  }
  const size_t last = last_solid_before(text, end);
  if (last == end || last < start) return {};
  run.end = last + 1;
  run.boundaries = found;
  run.longest = std::max(run.longest, run.end - start);
  return run;
}

}  // namespace tavlet::tracking
