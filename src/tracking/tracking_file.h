#pragma once
// The text of tracking_events.json and its strict reader. Pure functions of
// their input (no file access apart from the two file helpers at the end); any
// thread.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "tracking/input_event.h"

namespace tavlet::tracking {

// The whole file text: a two-space indented array, "[]" when empty, no final
// line break. Cannot fail.
std::string write_tracking_events(std::span<const InputEvent> events);

// Parses a file text. Fails at the first violation with a message that ends in
// "at line L column C".
Result<std::vector<InputEvent>> read_tracking_events(std::string_view text);

// A 32-bit float as the file writes it: shortest round-trip digits, plain
// notation for decimal exponents -6..12, else 1e-7 style; "null" when not finite.
std::string tracking_float_text(float value);

// Writes the events to `file` through a private temporary file in the same
// folder (owner read/write only, since it holds every key typed) renamed over it.
Status save_tracking_file(const std::filesystem::path& file, std::span<const InputEvent> events);

// What the command get_tracking_events answers: the file parsed as generic
// JSON, or an empty array when it is missing, unreadable or not valid JSON.
nlohmann::json load_tracking_file_json(const std::filesystem::path& file);

// The same answer as compact JSON text: the file's own text without its
// whitespace once the whole text is checked; "[]" when the file is missing,
// unreadable, not valid JSON or nested deeper than kMaxJsonDepth.
std::string load_tracking_file_answer(const std::filesystem::path& file);
std::string tracking_json_answer_text(std::string_view text);

}  // namespace tavlet::tracking
