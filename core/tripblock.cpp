// The scalar form and, on x86-64 processors with AVX2 under GCC or Clang, a
// four-wide form chosen at start-up. Both do the same IEEE operations on each
// triplet in the same order (contraction stays off), so their results agree
// to the bit.
#include "tripblock.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ZC_TRIP_AVX2 1
#include <immintrin.h>

#include "lines4.h"
#endif

namespace zc {

namespace {

// Works out triplet p from table entries a (vector u, length rij) and b (vector v, length rik).
// The product fc G depends on the positions through the cosine and, in fc alone, through rik,
// which gives the angular parts pij and pik and the radial part pc.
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
  const double aij = -f * gd * t.inv[a];
  const double aik = -f * gd * t.inv[b];
  const double ac = -g * fd;
  // The cosine's gradient with respect to u is (hv - c hu) / rij, the part of v's direction across
  // u over u's length; exchange u and v for the other. At a right angle c is 0 and pij is just aij
  // times v's direction.
  const double pijx = aij * (t.hx[b] - c * t.hx[a]), pikx = aik * (t.hx[a] - c * t.hx[b]);
  const double pijy = aij * (t.hy[b] - c * t.hy[a]), piky = aik * (t.hy[a] - c * t.hy[b]);
  const double pijz = aij * (t.hz[b] - c * t.hz[a]), pikz = aik * (t.hz[a] - c * t.hz[b]);
  const double pcx = ac * t.hx[b], pcy = ac * t.hy[b], pcz = ac * t.hz[b];
  double* rec = o.rec + kTripRec * p;
  rec[0] = pijx + pikx + pcx;
  rec[1] = pijy + piky + pcy;
  rec[2] = pijz + pikz + pcz;
  rec[3] = 0.0;
  rec[4] = pijx;
  rec[5] = pijy;
  rec[6] = pijz;
  rec[7] = 0.0;
  rec[8] = pikx + pcx;
  rec[9] = piky + pcy;
  rec[10] = pikz + pcz;
  rec[11] = 0.0;
  if (stress) {
    const double rij = t.r[a], rik = t.r[b];
    // Each coefficient is the derivative of fc G by one side of the triangle, divided by that
    // side, with the cosine written as (rij^2 + rik^2 - rjk^2) / (2 rij rik). With rij = rik = 1
    // and c = 0, Qij is f gd and Qjk is -f gd.
    o.qij[p] = t.inv[a] * f * gd * (t.inv[b] - c / rij);
    o.qik[p] = t.inv[b] * (g * fd + f * gd * (t.inv[a] - c / rik));
    o.qjk[p] = -f * gd / (rij * rik);
  }
}

#if defined(ZC_TRIP_AVX2)

#define ZC_AVX2 __attribute__((target("avx2")))

ZC_AVX2 inline void st(double* a, int p, __m256d v) { _mm256_storeu_pd(a + p, v); }
ZC_AVX2 inline __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
ZC_AVX2 inline __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
ZC_AVX2 inline __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
ZC_AVX2 inline __m256d dvd(__m256d a, __m256d b) { return _mm256_div_pd(a, b); }
// Flips the sign bit as the scalar minus does; 0 - a would turn +0 into +0 rather than -0.
ZC_AVX2 inline __m256d neg(__m256d a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }

// Field a of four entries, loaded one by one: faster than the gather
// instruction on the processors measured.
ZC_AVX2 inline __m256d gat(const double* a, const int* e) {
  // The arguments run from the highest lane down, so e[0] lands in lane 0.
  return _mm256_set_pd(a[e[3]], a[e[2]], a[e[1]], a[e[0]]);
}

// Triplets worked out at once: first the cosine and the angular function of
// each (two dependent divisions), then the vectors. Two short passes keep
// more triplets in flight than one long one.
inline constexpr int kChunk = 128;

// n must be a multiple of 4 and at most kChunk: both loops handle four whole lanes a step, and the
// cs, gs and gds buffers end at kChunk.
ZC_AVX2 void avx2chunk(int n, const int* eu, const int* ev, const TripTable& t,
                       const AngularConsts& k, bool stress, const TripOut& o) {
  const __m256d one = _mm256_set1_pd(1.0), mone = _mm256_set1_pd(-1.0);
  const __m256d d02 = _mm256_set1_pd(k.d02), a0 = _mm256_set1_pd(k.a0);
  const __m256d g0 = _mm256_set1_pd(k.g0), c02 = _mm256_set1_pd(k.c02);
  const __m256d dg0 = _mm256_set1_pd(k.dg0);
  alignas(32) double cs[kChunk], gs[kChunk], gds[kChunk];
  for (int p = 0; p < n; p += 4) {
    const int *a = eu + p, *b = ev + p;
    const __m256d dot = add(add(mul(gat(t.x, a), gat(t.x, b)), mul(gat(t.y, a), gat(t.y, b))),
                            mul(gat(t.z, a), gat(t.z, b)));
    __m256d c = mul(dvd(dot, gat(t.r, a)), gat(t.inv, b));
    // Ordered comparisons: a NaN cosine passes through as in the scalar form.
    c = _mm256_blendv_pd(c, one, _mm256_cmp_pd(c, one, _CMP_GT_OQ));
    c = _mm256_blendv_pd(c, mone, _mm256_cmp_pd(c, mone, _CMP_LT_OQ));
    // The angular function written out four wide: G = a0 (g0 - c02 / s) with s = (1 + c)^2 + d02.
    // It must keep step with angulargdg, which the scalar form calls, or the two forms would no
    // longer agree to the bit.
    const __m256d tt = add(one, c);
    const __m256d s = add(mul(tt, tt), d02);
    const __m256d g = mul(a0, sub(g0, dvd(c02, s)));
    _mm256_store_pd(cs + p, c);
    _mm256_store_pd(gs + p, g);
    _mm256_store_pd(gds + p, dvd(mul(dg0, tt), mul(s, s)));
    st(o.fg, p, mul(gat(t.f, b), g));
  }
  for (int p = 0; p < n; p += 4) {
    const int *a = eu + p, *b = ev + p;
    const __m256d c = _mm256_load_pd(cs + p), g = _mm256_load_pd(gs + p);
    const __m256d gd = _mm256_load_pd(gds + p);
    const __m256d f = gat(t.f, b), fd = gat(t.fd, b);
    const __m256d uinv = gat(t.inv, a), vinv = gat(t.inv, b);
    // The scalar -f * gd * inv groups as ((-f) gd) inv, so this product can be shared without
    // changing a bit.
    const __m256d mfgd = mul(neg(f), gd);
    const __m256d aij = mul(mfgd, uinv);
    const __m256d aik = mul(mfgd, vinv);
    const __m256d ac = mul(neg(g), fd);
    const __m256d uhx = gat(t.hx, a), uhy = gat(t.hy, a), uhz = gat(t.hz, a);
    const __m256d vhx = gat(t.hx, b), vhy = gat(t.hy, b), vhz = gat(t.hz, b);
    const __m256d pijx = mul(aij, sub(vhx, mul(c, uhx))), pikx = mul(aik, sub(uhx, mul(c, vhx)));
    const __m256d pijy = mul(aij, sub(vhy, mul(c, uhy))), piky = mul(aik, sub(uhy, mul(c, vhy)));
    const __m256d pijz = mul(aij, sub(vhz, mul(c, uhz))), pikz = mul(aik, sub(uhz, mul(c, vhz)));
    const __m256d pcx = mul(ac, vhx), pcy = mul(ac, vhy), pcz = mul(ac, vhz);
    double* rec = o.rec + kTripRec * p;
    // Each vector as x, y, z, 0, four triplets' records apart.
    const __m256d zero = _mm256_setzero_pd();
    store4lines(rec, kTripRec, add(add(pijx, pikx), pcx), add(add(pijy, piky), pcy),
                add(add(pijz, pikz), pcz), zero);
    store4lines(rec + 4, kTripRec, pijx, pijy, pijz, zero);
    store4lines(rec + 8, kTripRec, add(pikx, pcx), add(piky, pcy), add(pikz, pcz), zero);
    if (stress) {
      const __m256d rij = gat(t.r, a), rik = gat(t.r, b);
      const __m256d fgd = mul(f, gd);
      // Grouped as the scalar line is, ((uinv f) gd): using fgd here could round differently. Qik
      // does have f gd as a product of its own.
      st(o.qij, p, mul(mul(mul(uinv, f), gd), sub(vinv, dvd(c, rij))));
      st(o.qik, p, mul(vinv, add(mul(g, fd), mul(fgd, sub(uinv, dvd(c, rik))))));
      st(o.qjk, p, dvd(mfgd, mul(rij, rik)));
    }
  }
}

ZC_AVX2 void avx2block(int n, const int* eu, const int* ev, const TripTable& t,
                       const AngularConsts& k, bool stress, const TripOut& o) {
  const int whole = n - n % 4;
  for (int p = 0; p < whole; p += kChunk) {
    // Outputs and index lists move with the chunk, whose own count starts at 0; t stays put, since
    // eu and ev hold entries of the whole table.
    const TripOut op{o.fg + p, o.rec + kTripRec * p, stress ? o.qij + p : nullptr,
                     stress ? o.qik + p : nullptr, stress ? o.qjk + p : nullptr};
    // A whole of 300 runs as chunks of 128, 128 and 44, each a multiple of 4 as avx2chunk needs.
    avx2chunk(whole - p < kChunk ? whole - p : kChunk, eu + p, ev + p, t, k, stress, op);
  }
  // The last n % 4 triplets, with unshifted pointers: for n = 10, triplets 8 and 9.
  for (int p = whole; p < n; ++p) onetriplet(p, eu, ev, t, k, stress, o);
}

const bool kAvx2 = __builtin_cpu_supports("avx2");

#endif

} // namespace

void tripletblock(int n, const int* eu, const int* ev, const TripTable& t, const AngularConsts& k,
                  bool stress, const TripOut& out) {
#if defined(ZC_TRIP_AVX2)
  if (kAvx2) return avx2block(n, eu, ev, t, k, stress, out);
#endif
  for (int p = 0; p < n; ++p) onetriplet(p, eu, ev, t, k, stress, out);
}

} // namespace zc
