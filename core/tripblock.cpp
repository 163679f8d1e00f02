// One source for every processor (tripsimd.h): four triplets to a value, the
// last few one by one, all with the same IEEE operations in the same order
// (contraction stays off), so the two agree to the bit.
#include "tripblock.h"

#include "tripsimd.h"

namespace zc {

namespace {

using namespace tripsimd;

inline void onetriplet(int p, const int* eu, const int* ev, const TripTable& t,
                       const AngularConsts& k, bool stress, const TripOut& o) {
  const int a = eu[p], b = ev[p];
  double c = ((t.x[a] * t.x[b] + t.y[a] * t.y[b] + t.z[a] * t.z[b]) / t.r[a]) * t.inv[b];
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
    const double rij = t.r[a], rik = t.r[b];
    o.qij[p] = t.inv[a] * f * gd * (t.inv[b] - c / rij);
    o.qik[p] = t.inv[b] * (g * fd + f * gd * (t.inv[a] - c / rik));
    o.qjk[p] = -f * gd / (rij * rik);
  }
}

// Four triplets at a time, the last few one by one.
[[gnu::always_inline]] inline void block(int n, const int* eu, const int* ev, const TripTable& t,
                                         const AngularConsts& k, bool stress, const TripOut& o) {
  const V4 one = splat(1.0), mone = splat(-1.0);
  const V4 d02 = splat(k.d02), a0 = splat(k.a0), g0 = splat(k.g0), c02 = splat(k.c02);
  const V4 dg0 = splat(k.dg0);
  const int whole = n - n % 4;
  for (int p = 0; p < whole; p += 4) {
    const int *a = eu + p, *b = ev + p;
    const V4 dot = gather(t.x, a) * gather(t.x, b) + gather(t.y, a) * gather(t.y, b) +
                   gather(t.z, a) * gather(t.z, b);
    const V4 uinv = gather(t.inv, a), vinv = gather(t.inv, b);
    V4 c = dot / gather(t.r, a) * vinv;
    // Ordered comparisons: a NaN cosine passes through as in the scalar form.
    c = c > one ? one : c;
    c = c < mone ? mone : c;
    const V4 tt = one + c;
    const V4 s = tt * tt + d02;
    const V4 g = a0 * (g0 - c02 / s);
    const V4 gd = dg0 * tt / (s * s);
    const V4 f = gather(t.f, b), fd = gather(t.fd, b);
    store(o.c + p, c);
    store(o.fg + p, f * g);
    const V4 mfgd = -f * gd;
    store(o.aij + p, mfgd * uinv);
    store(o.aik + p, mfgd * vinv);
    store(o.ac + p, -g * fd);
    if (stress) {
      const V4 rij = gather(t.r, a), rik = gather(t.r, b);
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

#if defined(ZC_TRIPSIMD_X86)
ZC_TRIPSIMD_AVX2 void avx2block(int n, const int* eu, const int* ev, const TripTable& t,
                                const AngularConsts& k, bool stress, const TripOut& o) {
  block(n, eu, ev, t, k, stress, o);
}

const bool kAvx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

void tripletblock(int n, const int* eu, const int* ev, const TripTable& t, const AngularConsts& k,
                  bool stress, const TripOut& out) {
#if defined(ZC_TRIPSIMD_X86)
  if (kAvx2) return avx2block(n, eu, ev, t, k, stress, out);
#endif
  baseblock(n, eu, ev, t, k, stress, out);
}

} // namespace zc
