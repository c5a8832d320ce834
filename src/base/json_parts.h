#pragma once
// A long JSON list cut into shorter lists. A page takes a long answer in
// parts: one message of hundreds of megabytes exceeds what the web engine
// carries between its processes, and one text that long holds the page still
// while it is parsed. Pure; any thread.
#include <cstddef>
#include <string_view>
#include <vector>

namespace tavlet {

// Cuts the compact JSON list `text` (no white space outside strings, as an
// answer is written) after whole elements into lists of about `part_bytes`
// each, whose elements joined are the list's. Each part is one view into
// `text` that reads as a list once "[" and "]" are put around it: the
// elements with the commas between them, no brackets. A text that is not a
// list, or shorter than `part_bytes`, yields no parts.
std::vector<std::string_view> json_list_parts(std::string_view text, size_t part_bytes);

}  // namespace tavlet
