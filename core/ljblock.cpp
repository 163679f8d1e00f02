// The scalar forms and, on x86-64 processors with AVX2 and FMA under glibc,
// four-wide forms chosen at start-up. Both do the same IEEE operations on
// each pair in the same order (contraction stays off; the only fused
// operations are the exact product residuals of the sixth power), so their
// results agree to the bit.
#include "ljblock.h"

#include <cmath>
#include <cstring>

#include "cutoff.h"
#include "image4.h"
#include "kernels.h"
#include "lines4.h"
#include "lj.h"
#include "pow6.h"
#include "pow6x4.h"

#if defined(ZC_POW6_FMA)
#include <immintrin.h>
#endif

namespace zc {

namespace {

// Which pairs a term keeps: not beyond rcsq, and for copper within rcusq
// (the pair-by-pair tests, NaN included).
struct Cut {
  // Squared cutoffs, since both are compared with r^2. rcusq counts only when copper is set; the
  // carbon caller passes 0.0 for it.
  double rcsq, rcusq;
  bool copper;
};

// The two tests are written in opposite senses on purpose: a NaN r2 fails "r2 > rcsq" and so stays
// in a carbon list, but also fails "r2 <= rcusq" and so leaves a copper one. A pair exactly at a
// cutoff is kept: with rcsq = 9, r2 = 9 passes.
inline bool keep1(double r2, const Cut& k) {
  if (r2 > k.rcsq) return false;
  return !k.copper || r2 <= k.rcusq;
}

// Appends the pair (ia, ib) to the kept pairs if the term keeps it.
inline int select1(int ia, int ib, const Line* pos, const Cell& c, const Cut& k, LjKept& o,
                   int m) {
  // Second atom minus first, so the separation points from ia to ib. The signs in ljsums, plus for
  // the first atom and minus for the second, rest on this.
  const double dx = mimage(pos[ib][0] - pos[ia][0], c.Lx, c.px);
  const double dy = mimage(pos[ib][1] - pos[ia][1], c.Ly, c.py);
  const double dz = mimage(pos[ib][2] - pos[ia][2], c.Lz, c.pz);
  // Summed as (x + y) + z, the grouping avx2select uses; another grouping could round differently
  // and keep a different pair near the cutoff.
  const double r2 = dx * dx + dy * dy + dz * dz;
  if (!keep1(r2, k)) return m;
  o.i[m] = ia;
  o.j[m] = ib;
  o.dx[m] = dx;
  o.dy[m] = dy;
  o.dz[m] = dz;
  o.r2[m] = r2;
  return m + 1;
}

void scalarselect(int n, const int* a, const int* b, const Line* pos, const Cell& c, const Cut& k,
                  LjKept& o) {
  int m = 0;
  // select1 returns the next free slot: m itself for a dropped pair, m + 1 for a kept one, so the
  // kept pairs stay dense and in list order.
  for (int p = 0; p < n; ++p) m = select1(a[p], b[p], pos, c, k, o, m);
  o.n = m;
}

// The stress dα g dβ of kept pair h, as (g dα) dβ.
inline void stress1(LjKept& o, int h, double g) {
  const double dx = o.dx[h], dy = o.dy[h], dz = o.dz[h];
  // g multiplies the first component before the second comes in, as in stress4; g * (dx * dx)
  // could differ in the last bit. The slots run xx, yy, zz, xy, yz, zx, the order ljunlines reads
  // back.
  const double gx = g * dx, gy = g * dy, gz = g * dz;
  double* t = o.str[h];
  t[0] = gx * dx;
  t[1] = gy * dy;
  t[2] = gz * dz;
  t[3] = gx * dy;
  t[4] = gy * dz;
  t[5] = gz * dx;
}

// The carbon values of kept pair h, with y = r^6 as pow gives it.
inline void carbon1(LjKept& o, int h, double r, double y, double alj, double blj, bool stress) {
  const double q = 1.0 / y;
  const double en = ljenergy(q, alj, blj);
  const double inv = 1.0 / r;
  // ljrdedr gives r dE/dr, so two factors 1/r turn it into (dE/dr)/r, which times a separation
  // component is the force on the first atom. With r = 1, dx = 1 and alj = blj = 1: q = 1, rd = 6
  // - 12 = -6, g = -6, and the first atom is pushed away from the second.
  const double g = inv * (inv * ljrdedr(q, alj, blj));
  o.en[h] = en;
  o.add[h][0] = g * o.dx[h];
  o.add[h][1] = g * o.dy[h];
  o.add[h][2] = g * o.dz[h];
  // Each atom of the pair takes half its energy; o.en holds the whole of it for the running total.
  o.add[h][3] = 0.5 * en;
  if (stress) stress1(o, h, g);
}

// The copper values of kept pair h, with y = r^6 as pow gives it.
inline void copper1(LjKept& o, int h, double r, double y, const CuTerm& t, bool stress) {
  // The row is the first atom's species and the column the second's, so w.mi belongs to atom i and
  // w.mj to atom j.
  const CuPair& w = t.pair[t.spe[o.i[h]]][t.spe[o.j[h]]];
  const double q = 1.0 / y;
  const double a = w.a, b = w.b;
  const double x = t.facrx * (r * t.runit / t.aa - t.x0);
  const double sw = cuswitch(x), swd = cuswitchd(x);
  const double en = ljenergy(q, a, b);
  const double rd = q * w.a6 - (q * q) * w.b12;
  // Product rule for the switched energy S(x) E(r): slope * swd is the derivative of S along r,
  // and rd * (1/r) is dE/dr. The outer 1/r prepares g for multiplying the separation.
  const double g = (1.0 / r) * (t.slope * swd * en + sw * rd * (1.0 / r));
  // Grouped as (0.5 sw) en to match avx2copper; halving o.en instead would be a different sequence
  // of operations.
  const double hen = 0.5 * sw * en;
  o.en[h] = sw * en;
  // Each atom's force carries its own species factor, so the two lines can differ and ljsums needs
  // both add and sub. The stress below takes the plain g.
  const double gi = w.mi * g, gj = w.mj * g;
  o.add[h][0] = gi * o.dx[h];
  o.add[h][1] = gi * o.dy[h];
  o.add[h][2] = gi * o.dz[h];
  o.add[h][3] = hen;
  o.sub[h][0] = gj * o.dx[h];
  o.sub[h][1] = gj * o.dy[h];
  o.sub[h][2] = gj * o.dz[h];
  o.sub[h][3] = hen;
  if (stress) stress1(o, h, g);
}

#if defined(ZC_POW6_FMA)

// The kept lanes of a four-lane mask, moved to the front: as pairs of
// 32-bit halves for doubles, and as 32-bit lanes.
struct PackTables {
  // Eight 32-bit indices per mask, two for each kept double. For mask 10 (lanes 1 and 3) the row
  // is 2, 3, 6, 7 and then zeros.
  alignas(32) int d[16][8];
  // One index for each kept 32-bit lane; mask 10 gives 1, 3, 0, 0. Four entries at most are set,
  // and all stay below 4, which avx2select relies on when it permutes atom numbers.
  alignas(32) int w[16][8];
};

constexpr PackTables makepack() {
  PackTables t{};
  for (int m = 0; m < 16; ++m) {
    // k counts the lanes kept so far and so is the front position the next kept lane moves to.
    int k = 0;
    for (int l = 0; l < 4; ++l)
      if (m >> l & 1) {
        t.d[m][2 * k] = 2 * l;
        t.d[m][2 * k + 1] = 2 * l + 1;
        t.w[m][k] = l;
        ++k;
      }
  }
  return t;
}

constexpr PackTables kPack = makepack();

// Stores all four doubles, whatever the mask. Those past the kept ones are leftovers that the next
// group overwrites or that lie beyond the final count.
__attribute__((target("avx2"))) inline void packstore(double* at, __m256d v, __m256i idx) {
  _mm256_storeu_pd(at, _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), idx)));
}

// The stress lines of four kept pairs from h.
__attribute__((target("avx2"))) inline void stress4(LjKept& o, int h, __m256d g, __m256d dx,
                                                 __m256d dy, __m256d dz) {
  const __m256d gx = _mm256_mul_pd(g, dx), gy = _mm256_mul_pd(g, dy), gz = _mm256_mul_pd(g, dz);
  // The first four stress slots go out as one transposed store; the stride 8 is the length of a
  // stress line in doubles, of which six are used.
  store4lines(o.str[h], 8, _mm256_mul_pd(gx, dx), _mm256_mul_pd(gy, dy), _mm256_mul_pd(gz, dz),
              _mm256_mul_pd(gx, dy));
  const __m256d yz = _mm256_mul_pd(gy, dz), zx = _mm256_mul_pd(gz, dx);
  // The unpacks work within 128-bit halves, so lo holds the yz, zx couples of lanes 0 and 2 and hi
  // those of lanes 1 and 3. That is why the stores below alternate between lo and hi.
  const __m256d lo = _mm256_unpacklo_pd(yz, zx), hi = _mm256_unpackhi_pd(yz, zx);
  _mm_storeu_pd(o.str[h] + 4, _mm256_castpd256_pd128(lo));
  _mm_storeu_pd(o.str[h + 1] + 4, _mm256_castpd256_pd128(hi));
  _mm_storeu_pd(o.str[h + 2] + 4, _mm256_extractf128_pd(lo, 1));
  _mm_storeu_pd(o.str[h + 3] + 4, _mm256_extractf128_pd(hi, 1));
}

// Selection: four separations at once from the position lines, the kept
// ones moved to the front of the vectors and stored at the end of the list.
__attribute__((target("avx2"))) void avx2select(int n, const int* a, const int* b,
                                                const Line* pos, const Cell& c, const Cut& k,
                                                LjKept& out) {
  const __m256d vrc = _mm256_set1_pd(k.rcsq), vrcu = _mm256_set1_pd(k.rcusq);
  const bool copper = k.copper;
  const Axis4 ax = axis4(c.Lx, c.px), ay = axis4(c.Ly, c.py), az = axis4(c.Lz, c.pz);
  // m never exceeds p, so a full four-lane store at m ends at or before slot p + 3, which is below
  // n: the spare lanes need no room beyond the input count.
  int m = 0, p = 0;
  for (; p + 4 <= n; p += 4) {
    const int *ia = a + p, *ib = b + p;
    const __m256d v0 = _mm256_sub_pd(_mm256_loadu_pd(pos[ib[0]]), _mm256_loadu_pd(pos[ia[0]]));
    const __m256d v1 = _mm256_sub_pd(_mm256_loadu_pd(pos[ib[1]]), _mm256_loadu_pd(pos[ia[1]]));
    const __m256d v2 = _mm256_sub_pd(_mm256_loadu_pd(pos[ib[2]]), _mm256_loadu_pd(pos[ia[2]]));
    const __m256d v3 = _mm256_sub_pd(_mm256_loadu_pd(pos[ib[3]]), _mm256_loadu_pd(pos[ia[3]]));
    // Turns four x, y, z lines into one vector per axis. The fourth column, a difference of the
    // padding values, is not formed.
    const __m256d t0 = _mm256_unpacklo_pd(v0, v1), t1 = _mm256_unpackhi_pd(v0, v1);
    const __m256d t2 = _mm256_unpacklo_pd(v2, v3), t3 = _mm256_unpackhi_pd(v2, v3);
    const __m256d ex = image4(_mm256_permute2f128_pd(t0, t2, 0x20), ax);
    const __m256d ey = image4(_mm256_permute2f128_pd(t1, t3, 0x20), ay);
    const __m256d ez = image4(_mm256_permute2f128_pd(t0, t2, 0x31), az);
    const __m256d r2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey)),
                                     _mm256_mul_pd(ez, ez));
    // Not-greater-than, unordered: true for NaN, as the negated scalar test in keep1. A plain
    // less-or-equal would drop such pairs here and keep them there.
    __m256d kept = _mm256_cmp_pd(r2, vrc, _CMP_NGT_UQ);
    // Ordered comparison, false for NaN, matching the copper half of keep1.
    if (copper) kept = _mm256_and_pd(kept, _mm256_cmp_pd(r2, vrcu, _CMP_LE_OQ));
    const int keep = _mm256_movemask_pd(kept);
    const __m256i di = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPack.d[keep]));
    const __m256i wi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPack.w[keep]));
    packstore(out.dx + m, ex, di);
    packstore(out.dy + m, ey, di);
    packstore(out.dz + m, ez, di);
    packstore(out.r2 + m, r2, di);
    // The cast leaves the upper four lanes undefined; the indices in wi are all below 4, so none
    // of them is read.
    const __m256i ai = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ia)));
    const __m256i bi = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ib)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.i + m),
                     _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(ai, wi)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.j + m),
                     _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bi, wi)));
    // Advances by the number of set bits: mask 10 stores two good entries, and the next group
    // starts on top of the two leftovers.
    m += __builtin_popcount(keep);
  }
  // The last n % 4 pairs go through the scalar path, which appends to the same list at m.
  for (; p < n; ++p) m = select1(a[p], b[p], pos, c, k, out, m);
  out.n = m;
}

// The lanes whose r^6 is uncertain, by group of four kept pairs: noted
// while the block runs, redone with pow after it.
struct Redo {
  int n = 0;
  // One entry per group of four; the extra one leaves room for a partly filled last group.
  int at[kLjBlock / 4 + 1], lanes[kLjBlock / 4 + 1];
  void note(int h, int uncertain) {
    // Written without a branch: the entry is stored each time, but n moves on only if some lane is
    // uncertain, so a group with none is overwritten by the next.
    at[n] = h;
    lanes[n] = uncertain;
    n += uncertain != 0;
  }
  // Hands each noted pair to values, which overwrites what the vector loop stored for it. A group
  // noted at h = 8 with lanes 4 (bit 2) redoes pair 10 alone.
  template <class Values> void run(const LjKept& o, Values values) const {
    for (int e = 0; e < n; ++e)
      for (int l = 0; l < 4; ++l)
        if (lanes[e] >> l & 1) {
          const int h = at[e] + l;
          const double r = std::sqrt(o.r2[h]);
          values(h, r, crpowi(r, 6));
        }
  }
};

// r and r^6 of the kept pairs, to rt, the uncertain lanes noted (lanes past
// the last are never read). A pass of its own: its short body lets the roots
// of many pairs overlap.
struct Roots {
  // Aligned for the aligned loads and stores used on them. The last group writes whole vectors, so
  // up to three slots past o.n are filled.
  alignas(32) double r[LjKept::kRoom], y[LjKept::kRoom];
};

__attribute__((target("avx2,fma"))) inline void roots6(const LjKept& o, Roots& rt, Redo& redo) {
  for (int h = 0; h < o.n; h += 4) {
    const __m256d r = _mm256_sqrt_pd(_mm256_loadu_pd(o.r2 + h));
    int uncertain;
    const __m256d y = pow6x4(r, uncertain);
    // Drops the flags of lanes past the last pair. With o.n = 6 and h = 4 two lanes are real and
    // the mask is 3; otherwise the redo would read atom numbers that belong to no kept pair.
    if (o.n - h < 4) uncertain &= (1 << (o.n - h)) - 1;
    redo.note(h, uncertain);
    _mm256_store_pd(rt.r + h, r);
    _mm256_store_pd(rt.y + h, y);
  }
}

__attribute__((target("avx2,fma"))) void avx2carbon(double alj, double blj, bool stress,
                                                     LjKept& out) {
  const __m256d va = _mm256_set1_pd(alj), vb = _mm256_set1_pd(blj);
  // The products 6a and 12b are formed first, as ljrdedr groups them, so taking them out of the
  // loop leaves the bits unchanged.
  const __m256d va6 = _mm256_set1_pd(6.0 * alj), vb12 = _mm256_set1_pd(12.0 * blj);
  const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  Redo redo;
  Roots rt;
  roots6(out, rt, redo);
  for (int h = 0; h < out.n; h += 4) {
    const __m256d r = _mm256_load_pd(rt.r + h), y = _mm256_load_pd(rt.y + h);
    const __m256d q = _mm256_div_pd(one, y);
    // q (q b) - q a
    const __m256d en = _mm256_sub_pd(_mm256_mul_pd(q, _mm256_mul_pd(q, vb)), _mm256_mul_pd(q, va));
    // q (6a) - (q q)(12b), which is r dE/dr with the grouping of ljrdedr.
    const __m256d rd = _mm256_sub_pd(_mm256_mul_pd(q, va6), _mm256_mul_pd(_mm256_mul_pd(q, q), vb12));
    const __m256d inv = _mm256_div_pd(one, r);
    const __m256d g = _mm256_mul_pd(inv, _mm256_mul_pd(inv, rd));
    _mm256_storeu_pd(out.en + h, en);
    const __m256d dx = _mm256_loadu_pd(out.dx + h), dy = _mm256_loadu_pd(out.dy + h);
    const __m256d dz = _mm256_loadu_pd(out.dz + h);
    // Stride 4 puts one pair on each line: three force components, then half the energy. For the
    // last group the lines past out.n are written too, but ljsums stops at k.n.
    store4lines(out.add[h], 4, _mm256_mul_pd(g, dx), _mm256_mul_pd(g, dy), _mm256_mul_pd(g, dz),
                _mm256_mul_pd(half, en));
    if (stress) stress4(out, h, g, dx, dy, dz);
  }
  // Has to follow the loop, which stores values for uncertain lanes as well; carbon1 then replaces
  // energy, line and stress of those pairs together.
  redo.run(out, [&](int h, double r, double y) { carbon1(out, h, r, y, alj, blj, stress); });
}

// The switching function and its derivative on four lanes, branch by branch
// as cuswitch and cuswitchd: the last test that holds picks the value.
__attribute__((target("avx2"))) inline void cuswitch4(__m256d x, __m256d& sw, __m256d& swd) {
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
  const __m256d xx = _mm256_mul_pd(x, x);
  const __m256d t = _mm256_sub_pd(one, x), tt = _mm256_mul_pd(t, t);
  // 1 - 6 (x x) + 6 ((x x) x) and 2 ((t t) t)
  const __m256d s1 = _mm256_add_pd(_mm256_sub_pd(one, _mm256_mul_pd(_mm256_set1_pd(6.0), xx)),
                                   _mm256_mul_pd(_mm256_set1_pd(6.0), _mm256_mul_pd(xx, x)));
  const __m256d s2 = _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_mul_pd(tt, t));
  // -12 x + 18 (x x) and -6 (t t)
  const __m256d d1 = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(-12.0), x),
                                   _mm256_mul_pd(_mm256_set1_pd(18.0), xx));
  const __m256d d2 = _mm256_mul_pd(_mm256_set1_pd(-6.0), tt);
  const __m256d lt1 = _mm256_cmp_pd(x, one, _CMP_LT_OQ);
  const __m256d lth = _mm256_cmp_pd(x, _mm256_set1_pd(0.5), _CMP_LT_OQ);
  const __m256d lt0 = _mm256_cmp_pd(x, zero, _CMP_LT_OQ);
  // From the inside out: zero unless x < 1, s2 below 1, s1 below 0.5, and 1 below 0. For x = 0.75,
  // s2 = 2 * 0.25^3 = 0.03125; for x = 0.25, s1 = 1 - 0.375 + 0.09375 = 0.71875. Both pieces give
  // 0.25 at x = 0.5. A NaN fails every test and yields 0.
  sw = _mm256_blendv_pd(_mm256_blendv_pd(_mm256_and_pd(lt1, s2), s1, lth), one, lt0);
  // Same selection for the derivative, with 0 on both outer sides: x = 0.25 gives -3 + 1.125 =
  // -1.875, and at x = 0.5 both pieces give -1.5.
  swd = _mm256_blendv_pd(_mm256_blendv_pd(_mm256_and_pd(lt1, d2), d1, lth), zero, lt0);
}

// The constants of four kept pairs from h, each from the line of its
// species pair; lanes past the last take any pair's line.
struct CuLanes {
  __m256d a, b, a6, b12, mi, mj;
};

__attribute__((target("avx2"))) inline CuLanes culanes(const LjKept& o, int h, const CuTerm& t) {
  const CuPair* w[4];
  for (int l = 0; l < 4; ++l) {
    // Slots past o.n may hold leftover atom numbers, which must not index the species table. With
    // o.n = 6 and h = 4 the four lanes use pairs 4, 5, 4, 4.
    const int e = h + l < o.n ? h + l : h;
    w[l] = &t.pair[t.spe[o.i[e]]][t.spe[o.j[e]]];
  }
  // One aligned load takes a, b, a6 and b12 together, so these must stay adjacent, in this order
  // and 32-byte aligned in CuPair. The unpacks and permutes then turn four such lines into one
  // vector per constant.
  const __m256d c0 = _mm256_load_pd(&w[0]->a), c1 = _mm256_load_pd(&w[1]->a);
  const __m256d c2 = _mm256_load_pd(&w[2]->a), c3 = _mm256_load_pd(&w[3]->a);
  const __m256d t0 = _mm256_unpacklo_pd(c0, c1), t1 = _mm256_unpackhi_pd(c0, c1);
  const __m256d t2 = _mm256_unpacklo_pd(c2, c3), t3 = _mm256_unpackhi_pd(c2, c3);
  // Despite its name, m01 holds the mi, mj couples of lanes 0 and 2, and m23 those of 1 and 3; the
  // unpacks in the return then give lane order 0, 1, 2, 3.
  const __m256d m01 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(&w[0]->mi)),
                                           _mm_load_pd(&w[2]->mi), 1);
  const __m256d m23 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(&w[1]->mi)),
                                           _mm_load_pd(&w[3]->mi), 1);
  return CuLanes{_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
                 _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31),
                 _mm256_unpacklo_pd(m01, m23), _mm256_unpackhi_pd(m01, m23)};
}

__attribute__((target("avx2,fma"))) void avx2copper(const CuTerm& t, bool stress, LjKept& out) {
  const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  const __m256d facrx = _mm256_set1_pd(t.facrx), runit = _mm256_set1_pd(t.runit);
  const __m256d aa = _mm256_set1_pd(t.aa), x0 = _mm256_set1_pd(t.x0);
  const __m256d slope = _mm256_set1_pd(t.slope);
  Redo redo;
  Roots rt;
  // Fills rt and redo for the whole block before the loop reads them.
  roots6(out, rt, redo);
  for (int h = 0; h < out.n; h += 4) {
    const __m256d r = _mm256_load_pd(rt.r + h), y = _mm256_load_pd(rt.y + h);
    const __m256d q = _mm256_div_pd(one, y);
    const CuLanes w = culanes(out, h, t);
    const __m256d en = _mm256_sub_pd(_mm256_mul_pd(q, _mm256_mul_pd(q, w.b)), _mm256_mul_pd(q, w.a));
    const __m256d rd =
        _mm256_sub_pd(_mm256_mul_pd(q, w.a6), _mm256_mul_pd(_mm256_mul_pd(q, q), w.b12));
    // Facrx (r Runit / AA - x0)
    const __m256d x =
        _mm256_mul_pd(facrx, _mm256_sub_pd(_mm256_div_pd(_mm256_mul_pd(r, runit), aa), x0));
    __m256d sw, swd;
    cuswitch4(x, sw, swd);
    const __m256d inv = _mm256_div_pd(one, r);
    // (1/r) (slope S' E + S rd (1/r))
    const __m256d g = _mm256_mul_pd(
        inv, _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(slope, swd), en),
                           _mm256_mul_pd(_mm256_mul_pd(sw, rd), inv)));
    const __m256d hen = _mm256_mul_pd(_mm256_mul_pd(half, sw), en);
    _mm256_storeu_pd(out.en + h, _mm256_mul_pd(sw, en));
    const __m256d dx = _mm256_loadu_pd(out.dx + h), dy = _mm256_loadu_pd(out.dy + h);
    const __m256d dz = _mm256_loadu_pd(out.dz + h);
    // The species factors enter after g is complete, so the stress at the end of the loop body
    // still uses the unscaled g.
    const __m256d gi = _mm256_mul_pd(w.mi, g);
    const __m256d gj = _mm256_mul_pd(w.mj, g);
    store4lines(out.add[h], 4, _mm256_mul_pd(gi, dx), _mm256_mul_pd(gi, dy), _mm256_mul_pd(gi, dz),
                hen);
    store4lines(out.sub[h], 4, _mm256_mul_pd(gj, dx), _mm256_mul_pd(gj, dy), _mm256_mul_pd(gj, dz),
                hen);
    if (stress) stress4(out, h, g, dx, dy, dz);
  }
  // copper1 recomputes the uncertain pairs from the correctly rounded sixth power, both force
  // lines and the stress included.
  redo.run(out, [&](int h, double r, double y) { copper1(out, h, r, y, t, stress); });
}

#endif

// The ordered sums. The list runs by first atom and the second is never the
// first, so the first atom's lines stay in registers while it lasts.
template <bool stress>
double plainsums(const LjKept& k, double sum, Line* acc, StressLine* sacc, LjHold& hold) {
  // Resumes with the atom the previous call left in hold, so an atom whose pairs span two blocks
  // keeps one running sum. A negative number means no atom is held.
  int cur = hold.atom;
  double gi[4], si[6];
  std::memcpy(gi, hold.v, sizeof gi);
  std::memcpy(si, hold.s, sizeof si);
  for (int h = 0; h < k.n; ++h) {
    const int i = k.i[h], j = k.j[h];
    // On a change of first atom the old sums go back to memory before the new ones are read. The
    // new atom may already have gathered contributions as a second atom, so its line is loaded,
    // not cleared.
    if (i != cur) {
      if (cur >= 0) {
        std::memcpy(acc[cur], gi, sizeof gi);
        if (stress) std::memcpy(sacc[cur], si, sizeof si);
      }
      cur = i;
      std::memcpy(gi, acc[i], sizeof gi);
      if (stress) std::memcpy(si, sacc[i], sizeof si);
    }
    const double* p = k.add[h];
    // With one line per pair the second atom takes the same values as the first; copper blocks
    // carry their own in sub.
    const double* q = k.two ? k.sub[h] : p;
    // Added pair by pair in list order. Floating-point addition depends on order, so summing by
    // lanes would change the bits.
    sum += k.en[h];
    for (int c = 0; c < 4; ++c) gi[c] += p[c];
    // Goes straight to memory, which is sound only because j differs from the held atom: a change
    // to acc[cur] would be lost when gi is written back.
    for (int c = 0; c < 3; ++c) acc[j][c] -= q[c];
    acc[j][3] += q[3];
    if (!stress) continue;
    const double* t = k.str[h];
    for (int c = 0; c < 6; ++c) {
      si[c] += t[c];
      sacc[j][c] += t[c];
    }
  }
  // The last atom's sums stay in hold and its line in acc is out of date until a later call moves
  // on or ljrelease writes it.
  hold.atom = cur;
  std::memcpy(hold.v, gi, sizeof gi);
  std::memcpy(hold.s, si, sizeof si);
  return sum;
}

#if defined(ZC_POW6_FMA)
// Both switches are template parameters, so the tests on them are settled at compile time and not
// per pair.
template <bool stress, bool two>
__attribute__((target("avx2"))) double avx2sums(const LjKept& k, double sum, Line* acc,
                                                StressLine* sacc, LjHold& hold) {
  int cur = hold.atom;
  __m256d gi = _mm256_loadu_pd(hold.v), si = _mm256_loadu_pd(hold.s);
  // A stress line has six values: four in si and the last two, yz and zx, in ti.
  __m128d ti = _mm_loadu_pd(hold.s + 4);
  for (int h = 0; h < k.n; ++h) {
    const int i = k.i[h], j = k.j[h];
    if (i != cur) {
      if (cur >= 0) {
        _mm256_storeu_pd(acc[cur], gi);
        if (stress) {
          _mm256_storeu_pd(sacc[cur], si);
          _mm_storeu_pd(sacc[cur] + 4, ti);
        }
      }
      cur = i;
      gi = _mm256_loadu_pd(acc[i]);
      if (stress) {
        si = _mm256_loadu_pd(sacc[i]);
        ti = _mm_loadu_pd(sacc[i] + 4);
      }
    }
    const __m256d p = _mm256_loadu_pd(k.add[h]);
    const __m256d q = two ? _mm256_loadu_pd(k.sub[h]) : p;
    sum += k.en[h];
    gi = _mm256_add_pd(gi, p);
    // The second atom's force less the pair's, its energy plus.
    const __m256d f = _mm256_loadu_pd(acc[j]);
    // Mask 8 takes lane 3, the energy, from the sum and lanes 0 to 2, the force, from the
    // difference.
    _mm256_storeu_pd(acc[j], _mm256_blend_pd(_mm256_sub_pd(f, q), _mm256_add_pd(f, q), 0x8));
    if (!stress) continue;
    const __m256d s = _mm256_loadu_pd(k.str[h]);
    const __m128d t = _mm_loadu_pd(k.str[h] + 4);
    si = _mm256_add_pd(si, s);
    ti = _mm_add_pd(ti, t);
    _mm256_storeu_pd(sacc[j], _mm256_add_pd(_mm256_loadu_pd(sacc[j]), s));
    _mm_storeu_pd(sacc[j] + 4, _mm_add_pd(_mm_loadu_pd(sacc[j] + 4), t));
  }
  hold.atom = cur;
  _mm256_storeu_pd(hold.v, gi);
  _mm256_storeu_pd(hold.s, si);
  _mm_storeu_pd(hold.s + 4, ti);
  return sum;
}
#endif

} // namespace

// Fills the table that both copper forms read, so it has to run after alj, blj or mass change and
// before ljcopperpairs.
void cupairs(CuTerm& t) {
  for (int si = 0; si < NSPE; ++si)
    for (int sj = 0; sj < NSPE; ++sj) {
      // The coefficients depend on the sum of the species numbers, so (0, 1) and (1, 0) both use
      // entry 1; their lines still differ, with mi and mj exchanged.
      const int code = si + sj;
      t.pair[si][sj] = CuPair{t.alj[code], t.blj[code], 6.0 * t.alj[code], 12.0 * t.blj[code],
                              t.mass[si], t.mass[sj], {0.0, 0.0}};
    }
}

void ljcarbonpairs(int n, const int* a, const int* b, const Line* pos, const Cell& c,
                   double rcsq, double alj, double blj, bool stress, LjKept& out) {
  const Cut k{rcsq, 0.0, false};
  // Tells ljsums that add serves both atoms and sub holds nothing for this block.
  out.two = false;
#if defined(ZC_POW6_FMA)
  if (kernelbuild() == Build::avx2) {
    avx2select(n, a, b, pos, c, k, out);
    return avx2carbon(alj, blj, stress, out);
  }
#endif
  // The scalar path needs no redo: pow6 delivers the final r^6 of each pair at once.
  scalarselect(n, a, b, pos, c, k, out);
  for (int h = 0; h < out.n; ++h) {
    const double r = std::sqrt(out.r2[h]);
    carbon1(out, h, r, pow6(r), alj, blj, stress);
  }
}

void ljcopperpairs(int n, const int* a, const int* b, const Line* pos, const Cell& c,
                   double rcsq, double rcusq, const CuTerm& t, bool stress, LjKept& out) {
  const Cut k{rcsq, rcusq, true};
  // Copper fills sub as well, and ljsums must read it for the second atom.
  out.two = true;
#if defined(ZC_POW6_FMA)
  if (kernelbuild() == Build::avx2) {
    avx2select(n, a, b, pos, c, k, out);
    return avx2copper(t, stress, out);
  }
#endif
  scalarselect(n, a, b, pos, c, k, out);
  for (int h = 0; h < out.n; ++h) {
    const double r = std::sqrt(out.r2[h]);
    copper1(out, h, r, pow6(r), t, stress);
  }
}

// A null sacc selects the sums without stress. With a non-null one the block must have been made
// with stress set, or k.str holds no values for it. Both forms keep hold in the same layout.
double ljsums(const LjKept& k, double sum, Line* acc, StressLine* sacc, LjHold& hold) {
#if defined(ZC_POW6_FMA)
  if (kernelbuild() == Build::avx2) {
    if (k.two)
      return sacc ? avx2sums<true, true>(k, sum, acc, sacc, hold)
                  : avx2sums<false, true>(k, sum, acc, sacc, hold);
    return sacc ? avx2sums<true, false>(k, sum, acc, sacc, hold)
                : avx2sums<false, false>(k, sum, acc, sacc, hold);
  }
#endif
  return sacc ? plainsums<true>(k, sum, acc, sacc, hold) : plainsums<false>(k, sum, acc, sacc, hold);
}

// Starts the energy slot from the present Epi, so pair energies add to it. The three force slots
// of acc are not touched here and must be set by the caller.
void ljlines(const State& s, Line* pos, Line* acc) {
  for (int at = 0; at < s.Nmole; ++at) {
    pos[at][0] = s.X[at];
    pos[at][1] = s.Y[at];
    pos[at][2] = s.Z[at];
    pos[at][3] = 0.0;
    acc[at][3] = s.Epi[at];
  }
}

// Assigns, not adds, so acc must already contain everything meant to remain in the forces and
// energies. Call it after ljrelease, or the last held atom's sums are missing.
void ljunlines(State& s, const Line* acc, const StressLine* str) {
  for (int at = 0; at < s.Nmole; ++at) {
    s.Fx[at] = acc[at][0];
    s.Fy[at] = acc[at][1];
    s.Fz[at] = acc[at][2];
    s.Epi[at] = acc[at][3];
  }
  // Without stress lines the S arrays keep their values.
  if (str)
    for (int at = 0; at < s.Nmole; ++at) {
      s.Sxx[at] = str[at][0];
      s.Syy[at] = str[at][1];
      s.Szz[at] = str[at][2];
      s.Sxy[at] = str[at][3];
      s.Syz[at] = str[at][4];
      s.Szx[at] = str[at][5];
    }
}

// Ends a run of ljsums calls by writing back the atom still held. sacc must be null or not as it
// was in those calls.
void ljrelease(Line* acc, StressLine* sacc, LjHold& hold) {
  if (hold.atom >= 0) {
    std::memcpy(acc[hold.atom], hold.v, sizeof(Line));
    if (sacc) std::memcpy(sacc[hold.atom], hold.s, 6 * sizeof(double));
  }
  // Marks hold as empty, so a second release does nothing and the next ljsums loads its first atom
  // afresh from acc.
  hold.atom = -1;
}

} // namespace zc
