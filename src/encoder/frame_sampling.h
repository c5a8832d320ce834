#pragma once
// Bilinear sampling of the source frame in 16.16 fixed point with 8-bit
// weights, the inner loop of the frame composition. The SSE2 paths compute the
// very same integers as the scalar one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tavlet::encoder {

// One source row pair of a card row: the rows the bilinear sample blends.
struct SourceRows {
  const uint8_t* top = nullptr;
  const uint8_t* bottom = nullptr;
  uint32_t fy = 0;
};

inline SourceRows source_rows(const uint8_t* source, size_t stride, int64_t sy, uint32_t visible_height) {
  const auto r0 = static_cast<uint32_t>(sy >> 16);
  const uint32_t r1 = std::min(r0 + 1, visible_height - 1);
  return {source + r0 * stride, source + r1 * stride, static_cast<uint32_t>((sy >> 8) & 255)};
}

// Bilinear sample with 8-bit weights. The sum is taken in the separable form
// (255 - fy) x ((255 - fx) x P00 + fx x P01) + fy x ((255 - fx) x P10 + fx x P11),
// which is the same integer as the four-term form, then divided by 65025.
inline void bilinear_scalar(const uint8_t* p00, const uint8_t* p01, const uint8_t* p10, const uint8_t* p11,
                            uint32_t fx, uint32_t fy, uint8_t* out) {
  for (int ch = 0; ch < 4; ++ch) {
    const uint32_t top = p00[ch] * (255 - fx) + p01[ch] * fx;
    const uint32_t bottom = p10[ch] * (255 - fx) + p11[ch] * fx;
    out[ch] = static_cast<uint8_t>((top * (255 - fy) + bottom * fy) / 65025);
  }
}

#if defined(__SSE2__)
// x / 65025 == (x x 16909061) >> 40 for every x up to 255 x 65025.
inline __m128i divide_by_65025(__m128i sum) {
  const __m128i magic = _mm_set1_epi32(16909061);
  const __m128i q02 = _mm_srli_epi64(_mm_mul_epu32(sum, magic), 40);
  const __m128i q13 = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sum, 32), magic), 40);
  return _mm_or_si128(q02, _mm_slli_epi64(q13, 32));
}

inline __m128i x_weights(uint32_t fx) {
  const auto w1 = static_cast<short>(fx), w0 = static_cast<short>(255 - fx);
  return _mm_set_epi16(w1, w1, w1, w1, w0, w0, w0, w0);
}

// The same sample on four channels at once; needs the pixel right of c0.
inline void bilinear_pair(const uint8_t* top, const uint8_t* bottom, uint32_t fx, uint32_t fy, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wx = x_weights(fx);
  // Products and sums stay within 255 x 255, so 16-bit lanes hold them exactly.
  const __m128i a = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero), wx);
  const __m128i b = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero), wx);
  const __m128i h0 = _mm_add_epi16(a, _mm_srli_si128(a, 8));
  const __m128i h1 = _mm_add_epi16(b, _mm_srli_si128(b, 8));
  const __m128i wy0 = _mm_set1_epi16(static_cast<short>(255 - fy));
  const __m128i wy1 = _mm_set1_epi16(static_cast<short>(fy));
  const __m128i p0 = _mm_unpacklo_epi16(_mm_mullo_epi16(h0, wy0), _mm_mulhi_epu16(h0, wy0));
  const __m128i p1 = _mm_unpacklo_epi16(_mm_mullo_epi16(h1, wy1), _mm_mulhi_epu16(h1, wy1));
  const __m128i sum = _mm_add_epi32(p0, p1);
  __m128i q = divide_by_65025(sum);
  q = _mm_packs_epi32(q, q);
  q = _mm_packus_epi16(q, q);
  const auto value = static_cast<uint32_t>(_mm_cvtsi128_si32(q));
  std::memcpy(out, &value, 4);
}
#endif

inline void bilinear(const SourceRows& rows, int64_t sx, uint32_t last_column, uint8_t* out) {
  const auto c0 = static_cast<uint32_t>(sx >> 16);
  const auto fx = static_cast<uint32_t>((sx >> 8) & 255);
  const uint8_t* top = rows.top + size_t{c0} * 4;
  const uint8_t* bottom = rows.bottom + size_t{c0} * 4;
#if defined(__SSE2__)
  if (c0 < last_column) {
    bilinear_pair(top, bottom, fx, rows.fy, out);
    return;
  }
#endif
  const size_t right = c0 < last_column ? 4 : 0;
  bilinear_scalar(top, top + right, bottom, bottom + right, fx, rows.fy, out);
}

#if defined(__x86_64__)
// x / 65025 on eight 32-bit lanes, as divide_by_65025.
__attribute__((target("avx2"))) inline __m256i divide_by_65025_avx2(__m256i sum) {
  const __m256i magic = _mm256_set1_epi32(16909061);
  const __m256i q02 = _mm256_srli_epi64(_mm256_mul_epu32(sum, magic), 40);
  const __m256i q13 = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(sum, 32), magic), 40);
  return _mm256_or_si256(q02, _mm256_slli_epi64(q13, 32));
}

// The SSE2 loop of sample_run on four samples at a time: each 128-bit half
// does what the SSE2 loop does for one pair (samples 0 and 1 in the low half,
// 2 and 3 in the high half), so the integers are the same. Returns how many
// samples it wrote; the caller finishes the rest.
__attribute__((target("avx2"))) inline int64_t sample_run_avx2(const SourceRows& rows, int64_t sx, int64_t step,
                                                               int64_t count, uint32_t last_column, uint8_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wy0 = _mm256_set1_epi16(static_cast<short>(255 - rows.fy));
  const __m256i wy1 = _mm256_set1_epi16(static_cast<short>(rows.fy));
  // Lambdas do not take the function's target, so only plain code here.
  auto pair_at = [](const uint8_t* row, int64_t x) {
    uint64_t v;
    std::memcpy(&v, row + size_t(static_cast<uint32_t>(x >> 16)) * 4, 8);
    return static_cast<long long>(v);
  };
  auto fx_of = [](int64_t x) { return static_cast<uint64_t>((x >> 8) & 255); };
  // A weight in four 16-bit lanes: the SSE2 x_weights without eight inserts.
  auto four = [](uint64_t w) { return static_cast<long long>(w * 0x0001000100010001ull); };
  int64_t i = 0;
  for (; i + 3 < count; i += 4, sx += 4 * step, out += 16) {
    const int64_t s1 = sx + step, s2 = sx + 2 * step, s3 = sx + 3 * step;
    if (static_cast<uint32_t>(s3 >> 16) >= last_column) break;
    const uint64_t f0 = fx_of(sx), f1 = fx_of(s1), f2 = fx_of(s2), f3 = fx_of(s3);
    const __m256i wa = _mm256_set_epi64x(four(f2), four(255 - f2), four(f0), four(255 - f0));
    const __m256i wb = _mm256_set_epi64x(four(f3), four(255 - f3), four(f1), four(255 - f1));
    const __m256i top = _mm256_set_epi64x(pair_at(rows.top, s3), pair_at(rows.top, s2), pair_at(rows.top, s1),
                                          pair_at(rows.top, sx));
    const __m256i bottom = _mm256_set_epi64x(pair_at(rows.bottom, s3), pair_at(rows.bottom, s2),
                                             pair_at(rows.bottom, s1), pair_at(rows.bottom, sx));
    // Low half [s0 | s1], high half [s2 | s3], as the SSE2 loop's [a | b].
    const __m256i ta = _mm256_mullo_epi16(_mm256_unpacklo_epi8(top, zero), wa);
    const __m256i tb = _mm256_mullo_epi16(_mm256_unpackhi_epi8(top, zero), wb);
    const __m256i ba = _mm256_mullo_epi16(_mm256_unpacklo_epi8(bottom, zero), wa);
    const __m256i bb = _mm256_mullo_epi16(_mm256_unpackhi_epi8(bottom, zero), wb);
    const __m256i h0 = _mm256_add_epi16(_mm256_unpacklo_epi64(ta, tb), _mm256_unpackhi_epi64(ta, tb));
    const __m256i h1 = _mm256_add_epi16(_mm256_unpacklo_epi64(ba, bb), _mm256_unpackhi_epi64(ba, bb));
    const __m256i lo0 = _mm256_mullo_epi16(h0, wy0), hi0 = _mm256_mulhi_epu16(h0, wy0);
    const __m256i lo1 = _mm256_mullo_epi16(h1, wy1), hi1 = _mm256_mulhi_epu16(h1, wy1);
    const __m256i sum_a = _mm256_add_epi32(_mm256_unpacklo_epi16(lo0, hi0), _mm256_unpacklo_epi16(lo1, hi1));
    const __m256i sum_b = _mm256_add_epi32(_mm256_unpackhi_epi16(lo0, hi0), _mm256_unpackhi_epi16(lo1, hi1));
    const __m256i q = _mm256_packs_epi32(divide_by_65025_avx2(sum_a), divide_by_65025_avx2(sum_b));
    const __m256i bytes = _mm256_packus_epi16(q, zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8), _mm256_extracti128_si256(bytes, 1));
  }
  return i;
}

inline bool has_avx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}
#endif

// `count` consecutive samples from sx on, stepping by `step`; four at a time
// with AVX2, two with SSE2, where all have their right neighbour in the row.
inline void sample_run(const SourceRows& rows, int64_t sx, int64_t step, int64_t count, uint32_t last_column,
                       uint8_t* out) {
  int64_t i = 0;
#if defined(__x86_64__)
  if (has_avx2()) {
    i = sample_run_avx2(rows, sx, step, count, last_column, out);
    sx += i * step;
    out += i * 4;
  }
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wy0 = _mm_set1_epi16(static_cast<short>(255 - rows.fy));
  const __m128i wy1 = _mm_set1_epi16(static_cast<short>(rows.fy));
  for (; i + 1 < count; i += 2, sx += 2 * step, out += 8) {
    const int64_t sx_b = sx + step;
    const auto ca = static_cast<uint32_t>(sx >> 16), cb = static_cast<uint32_t>(sx_b >> 16);
    if (cb >= last_column) break;
    const __m128i wa = x_weights(static_cast<uint32_t>((sx >> 8) & 255));
    const __m128i wb = x_weights(static_cast<uint32_t>((sx_b >> 8) & 255));
    auto load = [](const uint8_t* row, uint32_t ca, uint32_t cb) {
      return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t{ca} * 4)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t{cb} * 4)));
    };
    const __m128i top = load(rows.top, ca, cb), bottom = load(rows.bottom, ca, cb);
    const __m128i ta = _mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), wa);
    const __m128i tb = _mm_mullo_epi16(_mm_unpackhi_epi8(top, zero), wb);
    const __m128i ba = _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), wa);
    const __m128i bb = _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, zero), wb);
    // Horizontal sums: the first pixel's channels in lanes 0-3, the second's in 4-7.
    const __m128i h0 = _mm_add_epi16(_mm_unpacklo_epi64(ta, tb), _mm_unpackhi_epi64(ta, tb));
    const __m128i h1 = _mm_add_epi16(_mm_unpacklo_epi64(ba, bb), _mm_unpackhi_epi64(ba, bb));
    const __m128i lo0 = _mm_mullo_epi16(h0, wy0), hi0 = _mm_mulhi_epu16(h0, wy0);
    const __m128i lo1 = _mm_mullo_epi16(h1, wy1), hi1 = _mm_mulhi_epu16(h1, wy1);
    const __m128i sum_a = _mm_add_epi32(_mm_unpacklo_epi16(lo0, hi0), _mm_unpacklo_epi16(lo1, hi1));
    const __m128i sum_b = _mm_add_epi32(_mm_unpackhi_epi16(lo0, hi0), _mm_unpackhi_epi16(lo1, hi1));
    const __m128i q = _mm_packs_epi32(divide_by_65025(sum_a), divide_by_65025(sum_b));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(q, zero));
  }
#endif
  for (; i < count; ++i, sx += step, out += 4) bilinear(rows, sx, last_column, out);
}

}  // namespace tavlet::encoder
