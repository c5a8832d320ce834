#pragma once
// The text of tracking_events.json and its strict reader. Pure functions of
// their input (no file access apart from the file helper at the end); any
// thread. The events as the editor reads them come from tracking_packed.h.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace tavlet::tracking
