#pragma once
// Bilinear sampling of the source frame in 16.16 fixed point with 8-bit
// weights, the inner loop of the frame composition. The SIMD paths compute the
// very same integers as the scalar one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tavlet::compositor {

// One source row pair of a card row: the rows the bilinear sample blends.
struct SourceRows {
  const uint8_t* top = nullptr;
  const uint8_t* bottom = nullptr;
  uint32_t fy = 0;
};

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
// x / 65025 on eight 32-bit lanes, for every x up to 255 x 65025: below 2^24
// x is exact as a float, and x times the float nearest 1 / 65025, rounded to
// the nearest float and truncated, is the quotient for every such x (checked
// exhaustively by the tests). Three instructions where the 64-bit multiply
// takes seven.
__attribute__((target("avx2"))) inline __m256i divide_by_65025_avx2(__m256i sum) {
  const __m256 inverse = _mm256_set1_ps(1.0f / 65025.0f);
  return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), inverse));
}

inline bool has_avx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}
#endif

// The bilinear sum taken rows first: V(c) = (255 - fy) x P(r0, c) + fy x P(r1, c)
// per channel, which is at most 65025, then (255 - fx) x V(c0) + fx x V(c1).
// The integer is the same as in the four-term form, so is the result. The
// walk over the columns is the same in every row of a frame, so where each
// sample reads and its horizontal weights are worked out once per frame.
struct ColumnWalk {
  std::vector<uint32_t> offset;  // per sample: byte offset of V(c0) in the blended row
  std::vector<uint32_t> weight;  // per sample, four times: (255 - fx) | fx << 16
  uint32_t first_column = 0;     // source columns the samples read, c1 included
  uint32_t last_column = 0;
};

// `count` samples from sx on (all within 0..x_max), stepping by `step`.
inline void build_column_walk(int64_t sx, int64_t step, int64_t count, uint32_t last_column, ColumnWalk& walk) {
  walk.offset.resize(size_t(std::max<int64_t>(count, 0)));
  walk.weight.resize(walk.offset.size() * 4);
  if (count <= 0) return;
  walk.first_column = static_cast<uint32_t>(sx >> 16);
  uint32_t c0 = walk.first_column;
  for (int64_t i = 0; i < count; ++i, sx += step) {
    c0 = static_cast<uint32_t>(sx >> 16);
    const auto fx = static_cast<uint32_t>((sx >> 8) & 255);
    walk.offset[size_t(i)] = (c0 - walk.first_column) * 8;
    const uint32_t w = (255 - fx) | fx << 16;
    for (int k = 0; k < 4; ++k) walk.weight[size_t(i) * 4 + k] = w;
  }
  walk.last_column = std::min(c0 + 1, last_column);
}

// Values of a blended row: 4 channels per column, each V xor 0x8000, which is
// V - 32768 read as a signed 16-bit number (V itself does not fit one).
inline size_t blended_row_values(const ColumnWalk& walk) {
  return (size_t{walk.last_column} - walk.first_column + 2) * 4;
}

inline void sample_walk_scalar(const uint16_t* blended, const uint32_t* offset, const uint32_t* weight,
                               int64_t count, uint8_t* out) {
  for (int64_t i = 0; i < count; ++i, out += 4) {
    const uint16_t* v = blended + offset[i] / 2;
    const uint32_t w0 = weight[i * 4] & 0xFFFF, w1 = weight[i * 4] >> 16;
    for (int ch = 0; ch < 4; ++ch)
      out[ch] = static_cast<uint8_t>((uint32_t(v[ch] ^ 0x8000) * w0 + uint32_t(v[4 + ch] ^ 0x8000) * w1) / 65025);
  }
}

#if defined(__x86_64__)
// The row pair blended over the walk's columns into `blended`, whose last
// column is repeated once more: c1 of the last source column is itself.
__attribute__((target("avx2"))) inline void blend_rows_avx2(const SourceRows& rows, const ColumnWalk& walk,
                                                            uint16_t* blended) {
  const __m256i wy0 = _mm256_set1_epi16(static_cast<short>(255 - rows.fy));
  const __m256i wy1 = _mm256_set1_epi16(static_cast<short>(rows.fy));
  const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
  const uint8_t* top = rows.top + size_t{walk.first_column} * 4;
  const uint8_t* bottom = rows.bottom + size_t{walk.first_column} * 4;
  const size_t bytes = (size_t{walk.last_column} - walk.first_column + 1) * 4;
  size_t i = 0;
  // Each product is at most 255 x 255 and so is their sum: 16-bit lanes hold them.
  for (; i + 16 <= bytes; i += 16) {
    const __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)));
    const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)));
    const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(t, wy0), _mm256_mullo_epi16(b, wy1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(blended + i), _mm256_xor_si256(v, flip));
  }
  for (; i < bytes; ++i)
    blended[i] = static_cast<uint16_t>((top[i] * (255 - rows.fy) + bottom[i] * rows.fy) ^ 0x8000);
  std::memcpy(blended + bytes, blended + bytes - 4, 8);
}

// Samples [0, count) of a walk (offset and weight start at the first one)
// from a blended row, two per 256-bit lane pair: the two V of each channel
// side by side, multiplied by their weights and added by one madd.
__attribute__((target("avx2"))) inline void sample_walk_avx2(const uint16_t* blended, const uint32_t* offset,
                                                             const uint32_t* weight, int64_t count, uint8_t* out) {
  const auto* base = reinterpret_cast<const uint8_t*>(blended);
  const __m256i pairs = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                         0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  // The madd sums (V - 32768) x w over weights that add up to 255.
  const __m256i bias = _mm256_set1_epi32(255 * 32768);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i q[4];
    // Unrolled, the four quotients stay in registers instead of the stack.
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const int64_t a = i + 2 * k;
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offset[a]));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offset[a + 1]));
      const __m256i v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(va), vb, 1), pairs);
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + a * 4));
      q[k] = divide_by_65025_avx2(_mm256_add_epi32(_mm256_madd_epi16(v, w), bias));
    }
    // Lanes hold samples [0 | 1], [2 | 3] ...; the packs interleave them by
    // 128-bit lane, the permutation puts them back in order.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(q[0], q[1]), _mm256_packus_epi32(q[2], q[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), _mm256_permutevar8x32_epi32(bytes, order));
  }
  sample_walk_scalar(blended, offset + i, weight + i * 4, count - i, out + i * 4);
}
#endif

// `count` consecutive samples from sx on, stepping by `step`, straight from
// the source rows; two at a time with SSE2 where both have their right
// neighbour in the row. Processors with AVX2 take the column walk instead.
inline void sample_run(const SourceRows& rows, int64_t sx, int64_t step, int64_t count, uint32_t last_column,
                       uint8_t* out) {
  int64_t i = 0;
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

}  // namespace tavlet::compositor
