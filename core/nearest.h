// The rounding test every certified fast path shares (pow6, pow6x4, bondpow,
// bondexp), on one value or four lanes (simd4.h).
//
// The argument. The fast path forms a double-double h + l of the exact value v
// with h = RN(h + l) and |h + l - v| <= E ulp(h), E at most 0.001 for every
// user (bondpow 0.001, bondexp 2^-13, pow6 2^-49 ulp; each header proves its
// figure). The test takes h when |l| <= 0.498 ulp(h), so |v - h| <= 0.499
// ulp(h) < ulp(h) / 2, and h is not a power of two: then both neighbours of h
// lie ulp(h) away, so h is the double nearest to v, with no tie. Below a power
// of two the spacing halves and the midpoint lies ulp(h) / 4 away, so those h
// are refused, as are zero and infinity. A NaN low part fails the comparison:
// the kernels give that to the lanes outside the range their bounds cover (and
// in every user a NaN h comes with a NaN l).
// For h = 2^E (1 + f), positive in every user, ulp(h) = 2^E 2^-52; h == 2^E
// finds the powers of two. A subnormal h (outside every user's range) is
// taken only with l = 0. Every refused value takes the correctly rounded
// function.
#pragma once

#include <cstdint>

#include "crmath.h"
#include "simd4.h"

namespace zc {

namespace nearestdetail {

inline constexpr double kMargin = 0.498;
inline constexpr std::uint64_t kExponent = 0x7ff0000000000000ULL, kMagnitude = 0x7fffffffffffffffULL;

using crmp::bitsof;
using crmp::frombits;
ZC_LANES simd::m4 bitsof(simd::d4 x) { return reinterpret_cast<simd::m4>(x); }
ZC_LANES simd::d4 frombits(simd::m4 b) { return reinterpret_cast<simd::d4>(b); }

} // namespace nearestdetail

// Whether h is the double nearest to the exact value, by the argument above:
// for one value (T = double, sure a bool) or four lanes (T = simd::d4, sure
// all ones in the lanes where it is). Never under the tests' switch to the
// slow path. By reference, so that AVX2 kernels may call it whatever the
// compiler's rules on passing vectors between targets.
template <class T, class M> ZC_LANES void nearestsure(const T& h, const T& l, M& sure) {
  using namespace nearestdetail;
  const T e = frombits(bitsof(h) & kExponent);
  const T absl = frombits(bitsof(l) & kMagnitude);
  sure = (absl <= e * (kMargin * 0x1p-52)) & (h != e) & (crdetail::slowonly ? 0 : -1);
}

inline bool nearestsure(double h, double l) {
  bool sure;
  nearestsure(h, l, sure);
  return sure;
}

} // namespace zc
