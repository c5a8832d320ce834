#include "base/float_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

namespace tavlet {
namespace {

// Digits and decimal exponent of the shortest round-trip form:
// value = 0.d1d2...dn * 10^point (point = position of the decimal point).
struct Shortest {
  bool negative = false;
  std::string digits;
  int point = 0;
};

template <class Float>
Shortest shortest_digits(Float value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, ec == std::errc{} ? end : buf);
  Shortest out;
  if (!text.empty() && text.front() == '-') {
    out.negative = true;
    text.remove_prefix(1);
  }
  const size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  out.point = exponent + 1;
  return out;
}

// Lays the digits out the way the front end's JSON reader expects numbers
// from this program: fixed notation within [10^low, 10^high), else exponent.
template <class Float>
std::string format_float(Float value, int max_point, int min_point) {
  if (!std::isfinite(value)) return "null";
  std::string out;
  if (std::signbit(value)) out += '-';
  if (value == 0) return out + "0.0";
  const Shortest s = shortest_digits(value);
  const int length = static_cast<int>(s.digits.size());
  const int k = s.point - length;  // value = digits * 10^k
  const int kk = s.point;
  if (k >= 0 && kk <= max_point) {
    out += s.digits;
    out.append(static_cast<size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= max_point) {
    out += s.digits.substr(0, static_cast<size_t>(kk));
    out += '.';
    out += s.digits.substr(static_cast<size_t>(kk));
  } else if (kk > min_point && kk <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-kk), '0');
    out += s.digits;
  } else {
    out += s.digits.substr(0, 1);
    if (length > 1) {
      out += '.';
      out += s.digits.substr(1);
    }
    out += fmt::format("e{}", kk - 1);
  }
  return out;
}

}  // namespace

std::string format_f64(double value) { return format_float(value, 16, -5); }
std::string format_f32(float value) { return format_float(value, 13, -6); }

}  // namespace tavlet
