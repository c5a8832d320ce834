#pragma once
// A run of whole elements at the start of a text of a tracking list, to be
// parsed at once. Its elements are told apart by the commas between them: in
// a run of objects (the events) a comma between '}' and '{', else a comma
// after an object, a number or a word and before the next of those. Such a
// comma may also lie in a string or in a list inside an event, so the
// boundaries found are only a guess until the run is parsed: they are the
// true ones when the parse finds one more element than boundaries, each of
// the kinds whose boundaries are all found (objects; or objects, numbers
// and words). Pure; any thread.
#include <cstddef>
#include <string_view>

namespace tavlet::tracking {

struct ElementRun {
  size_t end = 0;         // one past the run's last element; 0: no run
  size_t boundaries = 0;  // the commas taken for boundaries inside the run
  size_t longest = 0;     // the bytes of its longest element, by those boundaries
  bool objects = false;   // a run of objects only
};

// How far the run reaches: to the last boundary in the text, or to the end
// of the text (the piece's last element ends there), or to the list's ']'
// that ends the text.
enum class RunEnd { kLastBoundary, kTextEnd, kListEnd };

// The run at the start of `text`, which starts with an element. No run when
// the text holds no boundary, or for kListEnd does not end with ']'.
ElementRun find_element_run(std::string_view text, RunEnd reach);

}  // namespace tavlet::tracking
