#pragma once
// Floats as the front end's JSON reader expects numbers from this program.
#include <string>

namespace tavlet {

// Shortest round-trip text of a 64-bit or 32-bit float: plain digits with
// ".0" for whole numbers up to 16 (f32: 13) digits, "0.000123" down to 1e-5
// (f32: 1e-6), exponent form beyond ("1e20", "1.2345e-7"). Not finite: "null".
std::string format_f64(double value);
std::string format_f32(float value);

}  // namespace tavlet
