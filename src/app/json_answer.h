#pragma once
// Answers of commands as compact JSON text. Floats are written in the
// shortest decimal form that reads back as the same value ("30.0", "0.05",
// "1e20", "1.5e-7"), a float that is not finite as null, and record fields in
// the order they were inserted into the ordered document.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/float_text.h"

namespace tavlet::app {

using AnswerJson = nlohmann::ordered_json;

// Float texts live in base so the lower layers' readers describe numbers alike.
using ::tavlet::format_f32;
using ::tavlet::format_f64;

// A 32-bit float as a document number that prints with the float's own
// shortest digits, not those of its exact double value (0.05f -> 0.05).
AnswerJson json_f32(float value);

// An answer whose compact JSON text is already made (a file streamed straight
// into the answer); encode_answer writes it unchanged. The text must be one
// valid JSON value.
AnswerJson encoded_answer(std::string_view json_text);

// Compact JSON of an answer. Text that is not valid UTF-8 is replaced rather
// than failing, so encoding never fails.
std::string encode_answer(const AnswerJson& value);

}  // namespace tavlet::app
