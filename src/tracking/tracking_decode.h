#pragma once
// Internal to the tracking-file reader: one parsed array element as a flat tree
// that keeps duplicate keys and the exact kind of every number, and the decoder
// that turns it into an InputEvent with the reading rules of the file.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "tracking/input_event.h"

namespace tavlet::tracking {

enum class JsonKind : uint8_t { null, boolean, integer, unsigned_integer, floating, string, object, array };

struct JsonNode {
  JsonKind kind = JsonKind::null;
  bool boolean = false;
  int64_t integer = 0;  // negative integers
  uint64_t unsigned_integer = 0;
  double floating = 0.0;
  std::string text;  // string value, or the raw text of a floating number
  std::string key;   // member name inside an object
  int32_t first_child = -1;
  int32_t last_child = -1;
  int32_t next_sibling = -1;
  uint32_t child_count = 0;
  size_t offset = 0;  // how far the parser had read when the value ended
};

struct JsonTree {
  std::string_view text;  // the whole document, for line and column
  std::span<const JsonNode> nodes;
};

// "invalid type: map" style description of a value.
std::string describe(const JsonNode& node);

// `message` followed by " at line L column C" of the byte offset in `text`.
std::string decode_error_text(std::string_view text, size_t offset, std::string_view message);

Result<InputEvent> decode_input_event(const JsonTree& tree, int32_t index);

}  // namespace tavlet::tracking
