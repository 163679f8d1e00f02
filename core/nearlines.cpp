// One source (simd4.h), built twice (kernels.h): four entries to a value, the
// last few one by one.
#include "nearlines.h"

#include "kernels.h"
#include "simd4.h"

namespace zc {

namespace {

using namespace simd;

// The x, y and z arrays need room for 2n entries, and pos and dir for 8n values each: with n = 5,
// entry 4 has its reversed partner at 9, and their lines start at 16 and 36.
inline void oneentry(int n, int p, const NearFields& t, double* pos, double* dir) {
  t.x[n + p] = -t.x[p];
  t.y[n + p] = -t.y[p];
  t.z[n + p] = -t.z[p];
  double *a = pos + 4 * p, *b = pos + 4 * (n + p);
  // Reversing a vector keeps its length, so both lines carry the same r.
  a[0] = t.x[p], a[1] = t.y[p], a[2] = t.z[p], a[3] = t.r[p];
  b[0] = -t.x[p], b[1] = -t.y[p], b[2] = -t.z[p], b[3] = t.r[p];
  double *d = dir + 4 * p, *e = dir + 4 * (n + p);
  d[0] = t.hx[p], d[1] = t.hy[p], d[2] = t.hz[p], d[3] = 0.0;
  e[0] = -t.hx[p], e[1] = -t.hy[p], e[2] = -t.hz[p], e[3] = 0.0;
}

ZC_LANES void storelines(double* to, const Four& l) {
  store(to, l.a);
  store(to + 4, l.b);
  store(to + 8, l.c);
  store(to + 12, l.d);
}

ZC_LANES void block(int n, const NearFields& t, double* pos, double* dir) {
  // For n = 10 the vector loop covers entries 0 to 7 and oneentry takes 8 and 9.
  const int whole = n - n % 4;
  for (int p = 0; p < whole; p += 4) {
    // Loads stay below n and the reversed entries are stored from n upwards, so no source is
    // overwritten before it is read.
    const d4 x = load(t.x + p), y = load(t.y + p), z = load(t.z + p), r = load(t.r + p);
    const d4 hx = load(t.hx + p), hy = load(t.hy + p), hz = load(t.hz + p);
    store(t.x + n + p, -x);
    store(t.y + n + p, -y);
    store(t.z + n + p, -z);
    // Four values of each field go in and four whole lines come out, the first being x, y, z, r of
    // entry p.
    storelines(pos + 4 * p, transpose(x, y, z, r));
    storelines(pos + 4 * (n + p), transpose(-x, -y, -z, r));
    // The fourth place is a plain zero in both directions, not negated, to match oneentry bit for
    // bit.
    storelines(dir + 4 * p, transpose(hx, hy, hz, d4{}));
    storelines(dir + 4 * (n + p), transpose(-hx, -hy, -hz, d4{}));
  }
  for (int p = whole; p < n; ++p) oneentry(n, p, t, pos, dir);
}

void baseblock(int n, const NearFields& t, double* pos, double* dir) { block(n, t, pos, dir); }

#if defined(ZC_AVX2_BUILD)
ZC_AVX2 void avx2block(int n, const NearFields& t, double* pos, double* dir) {
  block(n, t, pos, dir);
}
#endif

} // namespace

void nearlines(int n, const NearFields& t, double* pos, double* dir) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2block(n, t, pos, dir);
#endif
  baseblock(n, t, pos, dir);
}

} // namespace zc
