// The rounding test the certified fast paths share (nearest.h), in each of
// its forms: one value, four lanes of the portable source, and the mask the
// AVX2 kernels take.
#include <gtest/gtest.h>

#include <limits>

#include "crmath.h"
#include "kernels.h"
#include "nearest.h"

#if defined(ZC_AVX2_BUILD)
#include "ddexp4.h"
#endif

using namespace zc;

namespace {

struct Case {
  double h, l;
  bool want;
};

constexpr double u = 0x1p-52; // ulp of [1, 2)
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// h is taken only where |l| is within 0.498 of the ulp above h and h is no
// power of two (below one the spacing halves, and so does the distance to the
// midpoint), nor zero or infinity; a NaN low part is never taken.
const Case kCases[] = {
    {1.5, 0.49 * u, true},     {1.5, -0.49 * u, true},     {1.5, 0.498 * u, true},
    {1.5, 0.499 * u, false},   {1.5, -0.499 * u, false},   {1.5, 0.5 * u, false},
    {3.0, 0.4 * 2 * u, true},  {3.0, 0.499 * 2 * u, false}, {1.0, -0.3 * u, false},
    {1.0, 0.1 * u, false},     {0.25, 0.0, false},         {0.0, 0.0, false},
    {inf, 0.0, false},         {1.5, nan, false},          {3 * 0x1p-1074, 0.0, true},
    {0x1.fffffffffffffp-1, 0.4 * u / 2, true},
};

#if defined(ZC_AVX2_BUILD)
__attribute__((target("avx2,fma"))) unsigned avx2mask(const double* h, const double* l) {
  return static_cast<unsigned>(_mm256_movemask_pd(dd4::certain4(_mm256_loadu_pd(h), _mm256_loadu_pd(l))));
}
#endif

} // namespace

TEST(RoundingTest, TakesHOnlyWithinTheMarginAndOffPowersOfTwo) {
  for (const Case& c : kCases) {
    EXPECT_EQ(nearestsure(c.h, c.l), c.want) << std::hexfloat << c.h << " " << c.l / u;
    // The case in every lane position, between lanes that pass.
    for (int lane = 0; lane < 4; ++lane) {
      double h[4] = {1.5, 1.5, 1.5, 1.5}, l[4] = {0.0, 0.0, 0.0, 0.0};
      h[lane] = c.h;
      l[lane] = c.l;
      simd::m4 m;
      nearestsure(simd::load(h), simd::load(l), m);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(m[k] != 0, k == lane ? c.want : true) << c.h << " " << lane;
#if defined(ZC_AVX2_BUILD)
      if (avx2available()) {
        EXPECT_EQ(avx2mask(h, l), c.want ? 0xfu : 0xfu & ~(1u << lane)) << c.h << " " << lane;
      }
#endif
    }
  }
}

// The tests' switch to the slow path takes every value from there.
TEST(RoundingTest, TakesNothingUnderTheSlowPathSwitch) {
  crdetail::slowonly = true;
  const bool one = nearestsure(1.5, 0.0);
  simd::m4 four;
  nearestsure(simd::splat(1.5), simd::splat(0.0), four);
  crdetail::slowonly = false;
  EXPECT_FALSE(one);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(four[k], 0) << k;
}
