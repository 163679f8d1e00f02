// The fused multiply-add form of pow6 (pow6.h).
#include "pow6.h"

#if defined(ZC_POW6_FMA)

namespace zc {

// Contraction stays off here as everywhere: only the explicit fused
// operations below are fused, and each gives an exact product residual.
__attribute__((target("fma"))) double pow6fma(double r) {
  if (r >= pow6detail::kLeast) {
    const double p2 = r * r, e2 = __builtin_fma(r, r, -p2);
    const double t1 = p2 * r, e1 = __builtin_fma(p2, r, -t1);
    const double c3 = e1 + e2 * r;
    const double p3 = t1 + c3, l3 = c3 - (p3 - t1);
    const double s = p3 * p3, e = __builtin_fma(p3, p3, -s);
    const double c6 = e + 2.0 * p3 * l3;
    const double y = s + c6, l6 = c6 - (y - s);
    if (pow6detail::certain(y, l6)) return y;
  }
  return crpowi(r, 6);
}

} // namespace zc

#endif
