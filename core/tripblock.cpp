// One source (simd4.h), built twice (kernels.h): four triplets to a value,
// the last few one by one, all with the same IEEE operations in the same order
// (contraction stays off), so the two agree to the bit.
#include "tripblock.h"

#include "kernels.h"
#include "simd4.h"

namespace zc {

namespace {

using namespace simd;

inline void onetriplet(int p, const int* eu, const int* ev, const TripTable& t,
                       const AngularConsts& k, bool stress, const TripOut& o) {
  const int a = eu[p], b = ev[p];
  const double *u = t.pos + 4 * a, *v = t.pos + 4 * b;
  double c = ((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / u[3]) * t.inv[b];
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  const double f = t.f[b], fd = t.fd[b];
  double g, gd;
  angulargdg(c, k, g, gd);
  o.fg[p] = f * g;
  o.c[p] = c;
  o.aij[p] = -f * gd * t.inv[a];
  o.aik[p] = -f * gd * t.inv[b];
  o.ac[p] = -g * fd;
  if (stress) {
    const double rij = u[3], rik = v[3];
    o.qij[p] = t.inv[a] * f * gd * (t.inv[b] - c / rij);
    o.qik[p] = t.inv[b] * (g * fd + f * gd * (t.inv[a] - c / rik));
    o.qjk[p] = -f * gd / (rij * rik);
  }
}

// The lines of entries e[0..3] as the four fields x, y, z, r.
ZC_LANES Four lines(const double* pos, const int* e) {
  return transpose(load(pos + 4 * e[0]), load(pos + 4 * e[1]), load(pos + 4 * e[2]),
                   load(pos + 4 * e[3]));
}

// Four triplets at a time, the last few one by one.
ZC_LANES void block(int n, const int* eu, const int* ev, const TripTable& t,
                                         const AngularConsts& k, bool stress, const TripOut& o) {
  const d4 one = splat(1.0), mone = splat(-1.0);
  const d4 d02 = splat(k.d02), a0 = splat(k.a0), g0 = splat(k.g0), c02 = splat(k.c02);
  const d4 dg0 = splat(k.dg0);
  const int whole = n - n % 4;
  for (int p = 0; p < whole; p += 4) {
    const int *a = eu + p, *b = ev + p;
    // Fields a, b, c, d: x, y, z, r.
    const Four u = lines(t.pos, a), v = lines(t.pos, b);
    const d4 dot = u.a * v.a + u.b * v.b + u.c * v.c;
    const d4 uinv = gather(t.inv, a), vinv = gather(t.inv, b);
    d4 c = dot / u.d * vinv;
    // Ordered comparisons: a NaN cosine passes through as in the scalar form.
    c = c > one ? one : c;
    c = c < mone ? mone : c;
    const d4 tt = one + c;
    const d4 s = tt * tt + d02;
    const d4 g = a0 * (g0 - c02 / s);
    const d4 gd = dg0 * tt / (s * s);
    const d4 f = gather(t.f, b), fd = gather(t.fd, b);
    store(o.c + p, c);
    store(o.fg + p, f * g);
    const d4 mfgd = -f * gd;
    store(o.aij + p, mfgd * uinv);
    store(o.aik + p, mfgd * vinv);
    store(o.ac + p, -g * fd);
    if (stress) {
      const d4 rij = u.d, rik = v.d;
      store(o.qij + p, uinv * f * gd * (vinv - c / rij));
      store(o.qik + p, vinv * (g * fd + f * gd * (uinv - c / rik)));
      store(o.qjk + p, mfgd / (rij * rik));
    }
  }
  for (int p = whole; p < n; ++p) onetriplet(p, eu, ev, t, k, stress, o);
}

void baseblock(int n, const int* eu, const int* ev, const TripTable& t, const AngularConsts& k,
               bool stress, const TripOut& o) {
  block(n, eu, ev, t, k, stress, o);
}

#if defined(ZC_AVX2_BUILD)
ZC_AVX2 void avx2block(int n, const int* eu, const int* ev, const TripTable& t,
                                const AngularConsts& k, bool stress, const TripOut& o) {
  block(n, eu, ev, t, k, stress, o);
}
#endif

} // namespace

void tripletblock(int n, const int* eu, const int* ev, const TripTable& t, const AngularConsts& k,
                  bool stress, const TripOut& out) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2block(n, eu, ev, t, k, stress, out);
#endif
  baseblock(n, eu, ev, t, k, stress, out);
}

} // namespace zc
