// The AVX2 sampler's division must give the exact truncated quotient the
// scalar sampler computes, for every sum a bilinear sample can reach.
#include <gtest/gtest.h>

#include <cstdint>

#include "compositor/frame_sampling.h"

namespace tavlet::compositor {
namespace {

#if defined(__x86_64__)
__attribute__((target("avx2"))) uint32_t first_wrong_quotient(uint32_t from, uint32_t to) {
  alignas(32) uint32_t q[8];
  for (uint32_t x = from; x <= to; x += 8) {
    const __m256i sums = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)),
                                          _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    _mm256_store_si256(reinterpret_cast<__m256i*>(q), divide_by_65025_avx2(sums));
    for (uint32_t k = 0; k < 8 && x + k <= to; ++k)
      if (q[k] != (x + k) / 65025) return x + k;
  }
  return UINT32_MAX;
}

TEST(FrameSampling, Avx2DivisionIsExactForEveryBilinearSum) {
  if (!has_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
  // Four weights of at most 255 x 255 each, adding up to 65025, on 8-bit pixels.
  EXPECT_EQ(first_wrong_quotient(0, 255u * 65025u), UINT32_MAX);
}
#endif

}  // namespace
}  // namespace tavlet::compositor
