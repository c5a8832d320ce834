#pragma once
// Bilinear sampling of one 8-bit plane (the Y, U or V of a yuv420p frame) in
// 16.16 fixed point with 8-bit weights: the rows are blended first, then the
// columns, as the BGRA sampler does on four channels. The AVX2 path computes
// the very same integers as the scalar one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tavlet::compositor {

// Where each sample of a row reads and its horizontal weights, the same in
// every row of a frame's plane. Samples go in groups of four: while the four
// read within eight neighbouring values (steps of up to two source pixels),
// the SIMD path loads those eight and shuffles each sample's pair in place.
struct PlaneWalk {
  std::vector<int32_t> index;   // per sample: c0 - first_column
  std::vector<int32_t> weight;  // per sample: (255 - fx) | fx << 16
  std::vector<int32_t> group_base;     // per group: index of its first sample
  std::vector<uint8_t> group_shuffle;  // per group: 16 bytes picking each pair from the eight
  bool grouped = false;                // every group reads within its eight values
  uint32_t first_column = 0;           // source columns the samples read, c1 included
  uint32_t last_column = 0;
};

// `count` samples from sx on, stepping by `step`, each position held within
// 0..x_max (the plane's edge pixels stand in for what lies beyond them).
inline void build_plane_walk(int64_t sx, int64_t step, int64_t count, int64_t x_max, PlaneWalk& walk) {
  const auto n = size_t(std::max<int64_t>(count, 0));
  walk.index.resize(n);
  walk.weight.resize(n);
  if (n == 0) return;
  auto at = [&](int64_t i) { return std::clamp<int64_t>(sx + i * step, 0, x_max); };
  const int64_t first = at(0), last = at(count - 1);
  walk.first_column = static_cast<uint32_t>(std::min(first, last) >> 16);
  const auto top = static_cast<uint32_t>(std::max(first, last) >> 16);
  walk.last_column = std::min(top + 1, static_cast<uint32_t>(x_max >> 16));
  for (size_t i = 0; i < n; ++i) {
    const int64_t x = at(int64_t(i));
    const auto fx = static_cast<int32_t>((x >> 8) & 255);
    walk.index[i] = static_cast<int32_t>((x >> 16) - walk.first_column);
    walk.weight[i] = (255 - fx) | fx << 16;
  }
  const size_t groups = n / 4;
  walk.group_base.resize(groups);
  walk.group_shuffle.resize(groups * 16);
  walk.grouped = true;
  for (size_t g = 0; g < groups; ++g) {
    const int32_t base = walk.index[g * 4];
    walk.group_base[g] = base;
    for (size_t k = 0; k < 4; ++k) {
      const int32_t rel = walk.index[g * 4 + k] - base;
      if (rel > 6) walk.grouped = false;
      for (int b = 0; b < 4; ++b) walk.group_shuffle[g * 16 + k * 4 + size_t(b)] = uint8_t(std::min(rel, 6) * 2 + b);
    }
  }
}

// Values of a blended row: one more than the walk's columns (c1 of the
// plane's last column is that column itself), and room for the last group's
// load of eight.
inline size_t blended_plane_values(const PlaneWalk& walk) {
  return size_t{walk.last_column} - walk.first_column + 2 + 8;
}

// One source position of a plane (16.16, within the plane), on its own.
inline uint8_t sample_plane_point(const uint8_t* plane, size_t stride, uint32_t width, uint32_t height, int64_t sx,
                                  int64_t sy) {
  const auto c0 = static_cast<uint32_t>(sx >> 16), r0 = static_cast<uint32_t>(sy >> 16);
  const uint32_t c1 = std::min(c0 + 1, width - 1), r1 = std::min(r0 + 1, height - 1);
  const auto fx = static_cast<uint32_t>((sx >> 8) & 255), fy = static_cast<uint32_t>((sy >> 8) & 255);
  const uint8_t* top = plane + size_t{r0} * stride;
  const uint8_t* bottom = plane + size_t{r1} * stride;
  const uint32_t v0 = top[c0] * (255 - fy) + bottom[c0] * fy;
  const uint32_t v1 = top[c1] * (255 - fy) + bottom[c1] * fy;
  return static_cast<uint8_t>((v0 * (255 - fx) + v1 * fx) / 65025);
}

namespace plane_detail {

// V xor 0x8000 is V - 32768 read as a signed 16-bit number (V itself, up to
// 65025, does not fit one), for the AVX2 multiply-add.
inline void blend_rows_scalar(const uint8_t* top, const uint8_t* bottom, uint32_t fy, size_t from, size_t to,
                              uint16_t* blended) {
  for (size_t i = from; i < to; ++i) blended[i] = static_cast<uint16_t>((top[i] * (255 - fy) + bottom[i] * fy) ^ 0x8000);
}

inline void sample_scalar(const uint16_t* blended, const int32_t* index, const int32_t* weight, size_t count,
                          uint8_t* out) {
  for (size_t i = 0; i < count; ++i) {
    const uint16_t* v = blended + index[i];
    const auto w0 = uint32_t(weight[i] & 0xFFFF), w1 = uint32_t(weight[i] >> 16);
    out[i] = static_cast<uint8_t>((uint32_t(v[0] ^ 0x8000) * w0 + uint32_t(v[1] ^ 0x8000) * w1) / 65025);
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline void blend_rows_avx2(const uint8_t* top, const uint8_t* bottom, uint32_t fy,
                                                            size_t count, uint16_t* blended) {
  const __m256i wy0 = _mm256_set1_epi16(static_cast<short>(255 - fy));
  const __m256i wy1 = _mm256_set1_epi16(static_cast<short>(fy));
  const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)));
    const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)));
    const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(t, wy0), _mm256_mullo_epi16(b, wy1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(blended + i), _mm256_xor_si256(v, flip));
  }
  blend_rows_scalar(top, bottom, fy, i, count, blended);
}

// Eight samples of two groups: each group's eight values loaded at once,
// each sample's pair shuffled into place, one multiply-add weighs them. The
// sum is at most 255 x 65025, below 2^24, so the float quotient truncates to
// the integer one (as the BGRA sampler's).
__attribute__((target("avx2"))) inline __m256i sample8_avx2(const uint16_t* blended, const int32_t* base,
                                                            const uint8_t* shuffle, const int32_t* weight) {
  const __m256i bias = _mm256_set1_epi32(255 * 32768);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + base[0]));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + base[1]));
  const __m256i values = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
  const __m256i v = _mm256_shuffle_epi8(values, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffle)));
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight));
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(v, w), bias);
  return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), _mm256_set1_ps(1.0f / 65025.0f)));
}

// Samples [from, from + count) of a grouped walk.
__attribute__((target("avx2"))) inline void sample_avx2(const uint16_t* blended, const PlaneWalk& walk, size_t from,
                                                        size_t count, uint8_t* out) {
  const size_t end = from + count;
  size_t i = std::min((from + 3) / 4 * 4, end);
  // The walk's arrays held in locals: a store through `out` (bytes may alias
  // anything) would otherwise have every pointer read again from the walk.
  const int32_t* const index = walk.index.data();
  const int32_t* const weight = walk.weight.data();
  const int32_t* const group_base = walk.group_base.data();
  const uint8_t* const group_shuffle = walk.group_shuffle.data();
  sample_scalar(blended, index + from, weight + from, i - from, out);
  // The packs interleave by 128-bit lane: a0-3 b0-3 | a4-7 b4-7 as dwords.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (; i + 16 <= end; i += 16) {
    const size_t g = i / 4;
    const __m256i a = sample8_avx2(blended, group_base + g, group_shuffle + g * 16, weight + i);
    const __m256i b = sample8_avx2(blended, group_base + g + 2, group_shuffle + g * 16 + 32, weight + i + 8);
    const __m256i words = _mm256_packus_epi32(a, b);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i - from), _mm256_castsi256_si128(bytes));
  }
  sample_scalar(blended, index + i, weight + i, end - i, out + i - from);
}

inline bool avx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}
#endif

}  // namespace plane_detail

// The row pair (top, bottom: whole plane rows) blended with weight fy over the
// walk's columns into `blended` (blended_plane_values of the walk).
inline void blend_plane_rows(const uint8_t* top, const uint8_t* bottom, uint32_t fy, const PlaneWalk& walk,
                             uint16_t* blended) {
  const size_t count = size_t{walk.last_column} - walk.first_column + 1;
  top += walk.first_column;
  bottom += walk.first_column;
#if defined(__x86_64__)
  if (plane_detail::avx2()) plane_detail::blend_rows_avx2(top, bottom, fy, count, blended);
  else plane_detail::blend_rows_scalar(top, bottom, fy, 0, count, blended);
#else
  plane_detail::blend_rows_scalar(top, bottom, fy, 0, count, blended);
#endif
  blended[count] = blended[count - 1];
}

// Samples [from, from + count) of the walk from a blended row into `out`.
inline void sample_plane_row(const uint16_t* blended, const PlaneWalk& walk, size_t from, size_t count,
                             uint8_t* out) {
#if defined(__x86_64__)
  if (walk.grouped && plane_detail::avx2()) {
    plane_detail::sample_avx2(blended, walk, from, count, out);
    return;
  }
#endif
  plane_detail::sample_scalar(blended, walk.index.data() + from, walk.weight.data() + from, count, out);
}

}  // namespace tavlet::compositor
