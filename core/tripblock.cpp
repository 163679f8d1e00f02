// The scalar form and, on x86-64 processors with AVX2 under GCC or Clang, a
// four-wide form chosen at start-up. Both do the same IEEE operations on each
// triplet in the same order (contraction stays off), so their results agree
// to the bit.
#include "tripblock.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ZC_TRIP_AVX2 1
#include <immintrin.h>
#endif

namespace zc {

namespace {

inline void onetriplet(int p, const TripIn& u, const AngularConsts& k, bool stress, const TripOut& o) {
  double c = ((u.ux[p] * u.vx[p] + u.uy[p] * u.vy[p] + u.uz[p] * u.vz[p]) / u.ur[p]) * u.vinv[p];
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  const double f = u.f[p], fd = u.fd[p];
  double g, gd;
  angulargdg(c, k, g, gd);
  o.fg[p] = f * g;
  const double aij = -f * gd * u.uinv[p];
  const double aik = -f * gd * u.vinv[p];
  const double ac = -g * fd;
  const double pijx = aij * (u.vhx[p] - c * u.uhx[p]), pikx = aik * (u.uhx[p] - c * u.vhx[p]);
  const double pijy = aij * (u.vhy[p] - c * u.uhy[p]), piky = aik * (u.uhy[p] - c * u.vhy[p]);
  const double pijz = aij * (u.vhz[p] - c * u.uhz[p]), pikz = aik * (u.uhz[p] - c * u.vhz[p]);
  const double pcx = ac * u.vhx[p], pcy = ac * u.vhy[p], pcz = ac * u.vhz[p];
  o.pix[p] = pijx + pikx + pcx;
  o.piy[p] = pijy + piky + pcy;
  o.piz[p] = pijz + pikz + pcz;
  o.pjx[p] = pijx;
  o.pjy[p] = pijy;
  o.pjz[p] = pijz;
  o.pkx[p] = pikx + pcx;
  o.pky[p] = piky + pcy;
  o.pkz[p] = pikz + pcz;
  if (stress) {
    const double rij = u.ur[p], rik = u.vr[p];
    o.qij[p] = u.uinv[p] * f * gd * (u.vinv[p] - c / rij);
    o.qik[p] = u.vinv[p] * (g * fd + f * gd * (u.uinv[p] - c / rik));
    o.qjk[p] = -f * gd / (rij * rik);
  }
}

#if defined(ZC_TRIP_AVX2)

#define ZC_AVX2 __attribute__((target("avx2")))

ZC_AVX2 inline __m256d ld(const double* a, int p) { return _mm256_loadu_pd(a + p); }
ZC_AVX2 inline void st(double* a, int p, __m256d v) { _mm256_storeu_pd(a + p, v); }
ZC_AVX2 inline __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
ZC_AVX2 inline __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
ZC_AVX2 inline __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
ZC_AVX2 inline __m256d dvd(__m256d a, __m256d b) { return _mm256_div_pd(a, b); }
ZC_AVX2 inline __m256d neg(__m256d a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }

ZC_AVX2 void avx2block(int n, const TripIn& u, const AngularConsts& k, bool stress, const TripOut& o) {
  const __m256d one = _mm256_set1_pd(1.0), mone = _mm256_set1_pd(-1.0);
  const __m256d d02 = _mm256_set1_pd(k.d02), a0 = _mm256_set1_pd(k.a0);
  const __m256d g0 = _mm256_set1_pd(k.g0), c02 = _mm256_set1_pd(k.c02);
  const __m256d dg0 = _mm256_set1_pd(k.dg0);
  int p = 0;
  for (; p + 4 <= n; p += 4) {
    const __m256d dot = add(add(mul(ld(u.ux, p), ld(u.vx, p)), mul(ld(u.uy, p), ld(u.vy, p))),
                            mul(ld(u.uz, p), ld(u.vz, p)));
    __m256d c = mul(dvd(dot, ld(u.ur, p)), ld(u.vinv, p));
    // Ordered comparisons: a NaN cosine passes through as in the scalar form.
    c = _mm256_blendv_pd(c, one, _mm256_cmp_pd(c, one, _CMP_GT_OQ));
    c = _mm256_blendv_pd(c, mone, _mm256_cmp_pd(c, mone, _CMP_LT_OQ));
    const __m256d f = ld(u.f, p), fd = ld(u.fd, p);
    const __m256d t = add(one, c);
    const __m256d s = add(mul(t, t), d02);
    const __m256d g = mul(a0, sub(g0, dvd(c02, s)));
    const __m256d gd = dvd(mul(dg0, t), mul(s, s));
    st(o.fg, p, mul(f, g));
    const __m256d mfgd = mul(neg(f), gd);
    const __m256d uinv = ld(u.uinv, p), vinv = ld(u.vinv, p);
    const __m256d aij = mul(mfgd, uinv);
    const __m256d aik = mul(mfgd, vinv);
    const __m256d ac = mul(neg(g), fd);
    const __m256d uhx = ld(u.uhx, p), uhy = ld(u.uhy, p), uhz = ld(u.uhz, p);
    const __m256d vhx = ld(u.vhx, p), vhy = ld(u.vhy, p), vhz = ld(u.vhz, p);
    const __m256d pijx = mul(aij, sub(vhx, mul(c, uhx))), pikx = mul(aik, sub(uhx, mul(c, vhx)));
    const __m256d pijy = mul(aij, sub(vhy, mul(c, uhy))), piky = mul(aik, sub(uhy, mul(c, vhy)));
    const __m256d pijz = mul(aij, sub(vhz, mul(c, uhz))), pikz = mul(aik, sub(uhz, mul(c, vhz)));
    const __m256d pcx = mul(ac, vhx), pcy = mul(ac, vhy), pcz = mul(ac, vhz);
    st(o.pix, p, add(add(pijx, pikx), pcx));
    st(o.piy, p, add(add(pijy, piky), pcy));
    st(o.piz, p, add(add(pijz, pikz), pcz));
    st(o.pjx, p, pijx);
    st(o.pjy, p, pijy);
    st(o.pjz, p, pijz);
    st(o.pkx, p, add(pikx, pcx));
    st(o.pky, p, add(piky, pcy));
    st(o.pkz, p, add(pikz, pcz));
    if (stress) {
      const __m256d rij = ld(u.ur, p), rik = ld(u.vr, p);
      const __m256d fgd = mul(f, gd);
      st(o.qij, p, mul(mul(mul(uinv, f), gd), sub(vinv, dvd(c, rij))));
      st(o.qik, p, mul(vinv, add(mul(g, fd), mul(fgd, sub(uinv, dvd(c, rik))))));
      st(o.qjk, p, dvd(mfgd, mul(rij, rik)));
    }
  }
  for (; p < n; ++p) onetriplet(p, u, k, stress, o);
}

const bool kAvx2 = __builtin_cpu_supports("avx2");

#endif

} // namespace

void tripletblock(int n, const TripIn& in, const AngularConsts& k, bool stress, const TripOut& out) {
#if defined(ZC_TRIP_AVX2)
  if (kAvx2) return avx2block(n, in, k, stress, out);
#endif
  for (int p = 0; p < n; ++p) onetriplet(p, in, k, stress, out);
}

} // namespace zc
