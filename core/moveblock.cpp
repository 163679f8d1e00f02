// One source, four atoms at a time (simd4.h), built twice (kernels.h): the
// displacements and comparisons of the atom-by-atom form, so the same answer.
#include "moveblock.h"

#include "kernels.h"
#include "simd4.h"

namespace zc {

namespace {

// The two comparisons differ only for a NaN distance: d2 <= lim2 is then false, so its negation
// reports a move, while d2 > lim2 does not. An infinite distance counts as moved either way, and a
// distance exactly at the limit never does.
inline bool movedone(int i, const double* x, const double* y, const double* z, const double* x0,
                     const double* y0, const double* z0, const Cell& c, double lim2,
                     bool nanmoves) {
  // An atom wrapped across a periodic face has hardly moved: from 0.49 to -0.49 with edge 1 the
  // difference -0.98 becomes 0.02.
  const double dx = mimage(x[i] - x0[i], c.Lx, c.px);
  const double dy = mimage(y[i] - y0[i], c.Ly, c.py);
  const double dz = mimage(z[i] - z0[i], c.Lz, c.pz);
  const double d2 = dx * dx + dy * dy + dz * dz;
  return nanmoves ? !(d2 <= lim2) : d2 > lim2;
}

bool scalarmoved(int n, const double* x, const double* y, const double* z, const double* x0,
                 const double* y0, const double* z0, const Cell& c, double lim2, bool nanmoves) {
  for (int i = 0; i < n; ++i)
    if (movedone(i, x, y, z, x0, y0, z0, c, lim2, nanmoves)) return true;
  return false;
}

// Four atoms at a time, then the rest one by one; the comparison chosen
// outside the loop.
template <bool NanMoves>
ZC_LANES bool moved(int n, const double* x, const double* y, const double* z, const double* x0,
                    const double* y0, const double* z0, const Cell& c, double lim2) {
  using namespace simd;
  const Axis ax = axis(c.Lx, c.px), ay = axis(c.Ly, c.py), az = axis(c.Lz, c.pz);
  const d4 lim = splat(lim2);
  // Each lane gathers the results of every fourth atom, all ones once one has moved. The loop does
  // not leave early; the lanes are looked at once, after it.
  m4 any = {};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const d4 dx = image(load(x + i) - load(x0 + i), ax);
    const d4 dy = image(load(y + i) - load(y0 + i), ay);
    const d4 dz = image(load(z + i) - load(z0 + i), az);
    const d4 d2 = dx * dx + dy * dy + dz * dz;
    if constexpr (NanMoves)
      any |= ~(d2 <= lim);
    else
      any |= d2 > lim;
  }
  // The qualified name is needed because the local variable any hides the function.
  if (simd::any(any)) return true;
  // The zero to three atoms left over go through the scalar form, with every pointer advanced
  // alike: for n = 10 the loop ends at i = 8 and two remain.
  return scalarmoved(n - i, x + i, y + i, z + i, x0 + i, y0 + i, z0 + i, c, lim2, NanMoves);
}

ZC_LANES bool moved(int n, const double* x, const double* y, const double* z, const double* x0,
                    const double* y0, const double* z0, const Cell& c, double lim2, bool nanmoves) {
  return nanmoves ? moved<true>(n, x, y, z, x0, y0, z0, c, lim2) : moved<false>(n, x, y, z, x0, y0, z0, c, lim2);
}

#if defined(ZC_AVX2_BUILD)
ZC_AVX2 bool avx2moved(int n, const double* x, const double* y, const double* z, const double* x0,
                       const double* y0, const double* z0, const Cell& c, double lim2, bool nanmoves) {
  return moved(n, x, y, z, x0, y0, z0, c, lim2, nanmoves);
}
#endif

} // namespace

bool movedbeyond(int n, const double* x, const double* y, const double* z, const double* x0,
                 const double* y0, const double* z0, const Cell& c, double lim2, bool nanmoves) {
#if defined(ZC_AVX2_BUILD)
  // The build is chosen at run time, since AVX2 instructions would fault on a processor without
  // them. With n = 0 either path returns false.
  if (kernelbuild() == Build::avx2) return avx2moved(n, x, y, z, x0, y0, z0, c, lim2, nanmoves);
#endif
  return moved(n, x, y, z, x0, y0, z0, c, lim2, nanmoves);
}

} // namespace zc
