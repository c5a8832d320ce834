#pragma once
// Conversions used by the compositor on values that come from outside (look
// settings, mouse samples, keyframes): they saturate instead of overflowing,
// and not-a-number gives 0, so no input reaches undefined behaviour.
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavlet::compositor {

// Doubles at or beyond 2^63 do not fit an int64_t.
inline constexpr double kTwo63 = 9223372036854775808.0;

inline int64_t saturate_i64(double whole) {
  if (std::isnan(whole)) return 0;
  if (whole >= kTwo63) return std::numeric_limits<int64_t>::max();
  if (whole < -kTwo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(whole);
}

// Rounded half away from zero.
inline int64_t round_i64(double v) { return saturate_i64(std::round(v)); }
inline int64_t floor_i64(double v) { return saturate_i64(std::floor(v)); }
inline int64_t ceil_i64(double v) { return saturate_i64(std::ceil(v)); }
inline int64_t trunc_i64(double v) { return saturate_i64(std::trunc(v)); }

// Truncated toward zero into 0..UINT32_MAX; negatives and NaN give 0.
inline uint32_t trunc_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

// First x in [lo, hi) where `pred` holds, for a predicate that is false then
// true over the range; hi when it never holds.
template <class Pred>
int64_t first_true(int64_t lo, int64_t hi, Pred pred) {
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) hi = mid; else lo = mid + 1;
  }
  return lo;
}

// A float channel value clamped to 0..255 and truncated.
inline uint8_t clamp_trunc_u8(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

// Integer blend toward a colour with weight k of 0..255, rounding down.
inline uint8_t blend_k(uint32_t old_value, uint32_t colour, uint32_t k) {
  return static_cast<uint8_t>((old_value * (255 - k) + colour * k) / 255);
}

// Clamp that passes NaN through like std::clamp but never asserts on it.
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace tavlet::compositor
