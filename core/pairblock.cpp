// One source, four pairs at a time (simd4.h), built twice (kernels.h): the
// IEEE operations of the pair-by-pair forms on each pair, which the tails run.
#include "pairblock.h"

#include <cmath>

#include "kernels.h"
#include "simd4.h"

namespace zc {

namespace {

// Handles the pairs a block of four leaves over, straight through separation; n may be 0, and then
// nothing is written.
void scalarseparations(int n, const int* a, const int* b, const Cell& c, double* dx, double* dy,
                       double* dz, double* r2) {
  for (int p = 0; p < n; ++p) {
    separation(c, a[p], b[p], dx[p], dy[p], dz[p]);
    r2[p] = dx[p] * dx[p] + dy[p] * dy[p] + dz[p] * dz[p];
  }
}

// Directions are divided by r, not multiplied by inv: the product would round twice and could
// differ in the last bit. A zero r2 is not caught here and gives an infinite inv and NaN
// directions.
void scalarunit(int n, const double* dx, const double* dy, const double* dz, const double* r2,
                double* r, double* inv, double* ux, double* uy, double* uz) {
  for (int p = 0; p < n; ++p) {
    r[p] = std::sqrt(r2[p]);
    inv[p] = 1.0 / r[p];
    ux[p] = dx[p] / r[p];
    uy[p] = dy[p] / r[p];
    uz[p] = dz[p] / r[p];
  }
}

// Whole fours go through the lanes and the rest to the scalar loop: with n = 10, blocks start at 0
// and 4, and pairs 8 and 9 form the tail. Fewer than four pairs are all tail.
ZC_LANES void blockseparations(int n, const int* a, const int* b, const Cell& c, double* dx,
                              double* dy, double* dz, double* r2) {
  using namespace simd;
  const double *x = sim.X, *y = sim.Y, *z = sim.Z;
  const Axis ax = axis(c.Lx, c.px), ay = axis(c.Ly, c.py), az = axis(c.Lz, c.pz);
  int p = 0;
  for (; p + 4 <= n; p += 4) {
    const int *ia = a + p, *ib = b + p;
    // Second atom minus first, then wrapped: on a periodic axis of length 10, positions 1 and 9
    // differ by 8, which exceeds 5 and becomes -2.
    const d4 ex = image(gather(x, ib) - gather(x, ia), ax);
    const d4 ey = image(gather(y, ib) - gather(y, ia), ay);
    const d4 ez = image(gather(z, ib) - gather(z, ia), az);
    store(dx + p, ex);
    store(dy + p, ey);
    store(dz + p, ez);
    // Summed in the scalar form's order, since regrouping floating-point additions can change the
    // last bits.
    store(r2 + p, ex * ex + ey * ey + ez * ez);
  }
  // The index lists and outputs move on by p, but the atom numbers in them still count from the
  // start of sim's arrays.
  scalarseparations(n - p, a + p, b + p, c, dx + p, dy + p, dz + p, r2 + p);
}

ZC_LANES void blockunit(int n, const double* dx, const double* dy, const double* dz, const double* r2,
                       double* r, double* inv, double* ux, double* uy, double* uz) {
  using namespace simd;
  int p = 0;
  for (; p + 4 <= n; p += 4) {
    const d4 s = sqrt(load(r2 + p));
    store(r + p, s);
    store(inv + p, 1.0 / s);
    store(ux + p, load(dx + p) / s);
    store(uy + p, load(dy + p) / s);
    store(uz + p, load(dz + p) / s);
  }
  scalarunit(n - p, dx + p, dy + p, dz + p, r2 + p, r + p, inv + p, ux + p, uy + p, uz + p);
}

#if defined(ZC_AVX2_BUILD)
// The target attribute lets the inlined kernel use AVX2 instructions, so this may run only after
// kernelbuild has chosen that build.
ZC_AVX2 void avx2separations(int n, const int* a, const int* b, const Cell& c, double* dx, double* dy,
                             double* dz, double* r2) {
  blockseparations(n, a, b, c, dx, dy, dz, r2);
}

ZC_AVX2 void avx2unit(int n, const double* dx, const double* dy, const double* dz, const double* r2,
                      double* r, double* inv, double* ux, double* uy, double* uz) {
  blockunit(n, dx, dy, dz, r2, r, inv, ux, uy, uz);
}
#endif

} // namespace

void separations(int n, const int* a, const int* b, const Cell& c, double* dx, double* dy,
                 double* dz, double* r2) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2separations(n, a, b, c, dx, dy, dz, r2);
#endif
  blockseparations(n, a, b, c, dx, dy, dz, r2);
}

void unitvectors(int n, const double* dx, const double* dy, const double* dz, const double* r2,
                 double* r, double* inv, double* ux, double* uy, double* uz) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2unit(n, dx, dy, dz, r2, r, inv, ux, uy, uz);
#endif
  blockunit(n, dx, dy, dz, r2, r, inv, ux, uy, uz);
}

} // namespace zc
