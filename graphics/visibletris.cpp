// Which triangles can reach a pixel, decided from the same matrices GL holds,
// with a margin that covers every way GL may round on the way to the screen.
//
// GL takes a corner v to clip coordinates c = P V v, through the viewport to
// the window, all in single precision, and snaps the window position to a
// grid of 2^-GL_SUBPIXEL_BITS pixel (1/256 in Mesa's llvmpipe). Whatever the
// order of its operations (P V first or not, fused or not), each clip
// coordinate is off by at most 8u (|P| |V| |v|)_k, u = 2^-24, here allowed
// twice over; the division by w and the viewport add a few u of what they
// handle, and the snap at most a whole step of its grid (half a step where GL
// rounds to the nearest point, as llvmpipe does: allowing for that measured no
// faster). So
// every corner GL rasterises lies within d of the corner computed here, in
// each window coordinate (our own rounding, far below 1e-9 pixel inside a
// viewport within 2^14 pixels of the origin, is in d, and that of the
// products below in the d^2 terms), and:
// - a triangle whose signed area is beyond the most that moving its corners
//   by d can change it has the sign GL finds, so GL culls it when it culls
//   that winding;
// - a pixel centre whose edge functions are surely negative for one edge and
//   surely positive for another is outside GL's triangle, whichever way the
//   triangle runs: inside a triangle all three have one sign.
// A fragment is made only at a pixel centre inside a triangle that is not
// culled, so leaving out the others changes no pixel, no depth value and the
// order of none that remain. Corners near a clip plane would be clipped, and
// the pieces of a clipped triangle are new triangles of their own rounding, so
// a mesh whose box comes near a clip plane is not filtered at all.
//
// The scalar forms and, on x86-64 with AVX2 under GCC or Clang, four-wide
// forms (the AVX2 build of kernels.h) do the same IEEE operations on each
// triangle, so they leave out the same triangles. The four-wide forms are
// written with intrinsics: a portable source (simd4.h) measured 14 % and
// 31 % slower at 4 and 16 bands (bench_visible.cpp), the compiler taking the
// rounding, the sign masks and the lane tests lane by lane.
#include "visibletris.h"

#include <cmath>

#include "kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ZC_VISIBLE_AVX2 1
#include <immintrin.h>
#endif

namespace zc {

namespace {

#ifndef GL_SAMPLE_BUFFERS
#define GL_SAMPLE_BUFFERS 0x80A8
#endif

constexpr double kU = 1.0 / 16777216.0;
constexpr double kClipSlack = 16 * kU;
constexpr double kOwn = 1e-9;    // our own rounding, pixels
constexpr double kFar = 16384.0; // how far from the origin a viewport edge may be

constexpr int kCols = 2 * VISIBLE_MAXBANDS + 1;
constexpr int kCorners = (VISIBLE_MAXBANDS + 1) * kCols;
constexpr int kTriangles = 2 * VISIBLE_MAXBANDS * 2 * VISIBLE_MAXBANDS;

// Per corner: window position, and the pixel centres k + 0.5 its
// d-neighbourhood reaches along x and y, k from lo to hi.
struct Corners {
  double wx[kCorners], wy[kCorners];
  double lox[kCorners], hix[kCorners], loy[kCorners], hiy[kCorners];
};
thread_local Corners corner; // each drawing thread its own
thread_local unsigned char kind[kTriangles]; // whether each triangle may reach a pixel

inline double lesser(double a, double b) { return a < b ? a : b; } // as the minpd instruction
inline double greater(double a, double b) { return a > b ? a : b; } // as maxpd

// The window map of one mesh: x_w = cx * sx + tx (and cx / cw when not
// affine), the margin d, and the windings culled.
struct Map {
  double m[16];
  bool affine;
  double sx, tx, sy, ty, d;
  bool ccw, cw;
};

__attribute__((always_inline)) inline void scalarcorners(const Map& f, const SphereCorners& g, int v0, int v1) {
  for (int v = v0; v < v1; ++v) {
    const double x = g.x[v], y = g.y[v], z = g.z[v];
    double cx = f.m[0] * x + f.m[4] * y + f.m[8] * z + f.m[12];
    double cy = f.m[1] * x + f.m[5] * y + f.m[9] * z + f.m[13];
    if (!f.affine) {
      const double cw = f.m[3] * x + f.m[7] * y + f.m[11] * z + f.m[15];
      cx = cx / cw;
      cy = cy / cw;
    }
    const double wx = cx * f.sx + f.tx, wy = cy * f.sy + f.ty;
    corner.wx[v] = wx;
    corner.wy[v] = wy;
    corner.lox[v] = std::ceil((wx - f.d) - 0.5);
    corner.hix[v] = std::floor((wx + f.d) - 0.5);
    corner.loy[v] = std::ceil((wy - f.d) - 0.5);
    corner.hiy[v] = std::floor((wy + f.d) - 0.5);
  }
}

// The edge functions of the triangle at the centre p: whether it may lie
// inside. E(p) = ex (py - ay) - ey (px - ax) of an edge a -> b is the cross
// product (a - p) x (b - p), so moving a and b by d in each coordinate moves
// it by at most d (|a - p|_1 + |b - p|_1) + 2 d^2; 8 d^2 is allowed.
struct Edges {
  double x[3], y[3], ex[3], ey[3], d, d8;
};

__attribute__((always_inline)) inline Edges edges(const Map& f, const double* x, const double* y) {
  Edges g;
  g.d = f.d;
  g.d8 = 8 * f.d * f.d;
  for (int k = 0; k < 3; ++k) {
    const int b = k == 2 ? 0 : k + 1;
    g.x[k] = x[k];
    g.y[k] = y[k];
    g.ex[k] = x[b] - x[k];
    g.ey[k] = y[b] - y[k];
  }
  return g;
}

__attribute__((always_inline)) inline bool scalarcover(const Edges& g, double cx0, double cx1,
                                                       double cy0, double cy1) {
  for (double ky = cy0; ky <= cy1; ky += 1)
    for (double kx = cx0; kx <= cx1; kx += 1) {
      const double px = kx + 0.5, py = ky + 0.5;
      double dist[3]; // |corner - p|_1
      for (int k = 0; k < 3; ++k) dist[k] = std::fabs(g.x[k] - px) + std::fabs(g.y[k] - py);
      bool neg = false, pos = false;
      for (int k = 0; k < 3; ++k) {
        const int b = k == 2 ? 0 : k + 1;
        const double slack = g.d * (dist[k] + dist[b]) + g.d8;
        const double e = g.ex[k] * (py - g.y[k]) - g.ey[k] * (px - g.x[k]);
        neg = neg || e < -slack;
        pos = pos || e > slack;
      }
      if (!(neg && pos)) return true;
    }
  return false;
}

// The most pixel centres a triangle's box may hold for the triangle to be
// looked at: a wider one is nearly always lit, and looking costs more than it
// saves. The four-wide form looks at up to four centres itself.
constexpr double kLookMost = 16;

// Whether the triangles (a + j, b + j, c + j), j = j0 .. j1, may reach a
// pixel, into out[per * j].
__attribute__((always_inline)) inline void scalarkinds(const Map& f, int a, int b, int c, int j0, int j1, unsigned char* out, int per) {
  const Corners& k = corner;
  const double d2 = 2 * f.d, d8 = 8 * f.d * f.d;
  for (int j = j0; j < j1; ++j) {
    const int ia = a + j, ib = b + j, ic = c + j;
    const double e1x = k.wx[ib] - k.wx[ia], e1y = k.wy[ib] - k.wy[ia];
    const double e2x = k.wx[ic] - k.wx[ia], e2y = k.wy[ic] - k.wy[ia];
    const double area = e1x * e2y - e1y * e2x;
    const double slack =
        (((std::fabs(e1x) + std::fabs(e1y)) + std::fabs(e2x)) + std::fabs(e2y)) * d2 + d8;
    const bool culled = (f.ccw && area > slack) || (f.cw && area < -slack);
    const double cx0 = lesser(lesser(k.lox[ia], k.lox[ib]), k.lox[ic]);
    const double cx1 = greater(greater(k.hix[ia], k.hix[ib]), k.hix[ic]);
    const double cy0 = lesser(lesser(k.loy[ia], k.loy[ib]), k.loy[ic]);
    const double cy1 = greater(greater(k.hiy[ia], k.hiy[ib]), k.hiy[ic]);
    const bool open = !culled && !(cx1 < cx0) && !(cy1 < cy0);
    const bool small = ((cx1 - cx0) + 1) * ((cy1 - cy0) + 1) <= kLookMost;
    bool reach = open;
    if (open && small) {
      const double x[3] = {k.wx[ia], k.wx[ib], k.wx[ic]}, y[3] = {k.wy[ia], k.wy[ib], k.wy[ic]};
      reach = scalarcover(edges(f, x, y), cx0, cx1, cy0, cy1);
    }
    out[per * j] = reach;
  }
}

#if defined(ZC_VISIBLE_AVX2)

__attribute__((target("avx2"))) void avx2corners(const Map& f, const SphereCorners& g, int nv) {
  const __m256d m0 = _mm256_set1_pd(f.m[0]), m4 = _mm256_set1_pd(f.m[4]),
                m8 = _mm256_set1_pd(f.m[8]), m12 = _mm256_set1_pd(f.m[12]);
  const __m256d m1 = _mm256_set1_pd(f.m[1]), m5 = _mm256_set1_pd(f.m[5]),
                m9 = _mm256_set1_pd(f.m[9]), m13 = _mm256_set1_pd(f.m[13]);
  const __m256d m3 = _mm256_set1_pd(f.m[3]), m7 = _mm256_set1_pd(f.m[7]),
                m11 = _mm256_set1_pd(f.m[11]), m15 = _mm256_set1_pd(f.m[15]);
  const __m256d sx = _mm256_set1_pd(f.sx), tx = _mm256_set1_pd(f.tx);
  const __m256d sy = _mm256_set1_pd(f.sy), ty = _mm256_set1_pd(f.ty);
  const __m256d d = _mm256_set1_pd(f.d), half = _mm256_set1_pd(0.5);
  int v = 0;
  for (; v + 4 <= nv; v += 4) {
    const __m256d x = _mm256_loadu_pd(g.x + v), y = _mm256_loadu_pd(g.y + v),
                  z = _mm256_loadu_pd(g.z + v);
    __m256d cx = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m0, x), _mm256_mul_pd(m4, y)), _mm256_mul_pd(m8, z)),
        m12);
    __m256d cy = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m1, x), _mm256_mul_pd(m5, y)), _mm256_mul_pd(m9, z)),
        m13);
    if (!f.affine) {
      const __m256d cw = _mm256_add_pd(
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m3, x), _mm256_mul_pd(m7, y)),
                        _mm256_mul_pd(m11, z)),
          m15);
      cx = _mm256_div_pd(cx, cw);
      cy = _mm256_div_pd(cy, cw);
    }
    const __m256d wx = _mm256_add_pd(_mm256_mul_pd(cx, sx), tx);
    const __m256d wy = _mm256_add_pd(_mm256_mul_pd(cy, sy), ty);
    _mm256_storeu_pd(corner.wx + v, wx);
    _mm256_storeu_pd(corner.wy + v, wy);
    _mm256_storeu_pd(corner.lox + v, _mm256_ceil_pd(_mm256_sub_pd(_mm256_sub_pd(wx, d), half)));
    _mm256_storeu_pd(corner.hix + v, _mm256_floor_pd(_mm256_sub_pd(_mm256_add_pd(wx, d), half)));
    _mm256_storeu_pd(corner.loy + v, _mm256_ceil_pd(_mm256_sub_pd(_mm256_sub_pd(wy, d), half)));
    _mm256_storeu_pd(corner.hiy + v, _mm256_floor_pd(_mm256_sub_pd(_mm256_add_pd(wy, d), half)));
  }
  if (v < nv) scalarcorners(f, g, v, nv);
}

__attribute__((target("avx2"))) inline __m256d absolute(__m256d v) {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

__attribute__((target("avx2"))) void avx2kinds(const Map& f, int a, int b, int c, int n,
                                               unsigned char* out, int per) {
  const Corners& k = corner;
  const __m256d d2 = _mm256_set1_pd(2 * f.d), d8 = _mm256_set1_pd(8 * f.d * f.d);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0);
  const __m256d three = _mm256_set1_pd(3.0), four = _mm256_set1_pd(4.0), half = _mm256_set1_pd(0.5);
  const __m256d d1 = _mm256_set1_pd(f.d);
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256d ccw = f.ccw ? _mm256_castsi256_pd(_mm256_set1_epi64x(-1)) : zero;
  const __m256d cw = f.cw ? _mm256_castsi256_pd(_mm256_set1_epi64x(-1)) : zero;
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    const int ia = a + j, ib = b + j, ic = c + j;
    const __m256d xa = _mm256_loadu_pd(k.wx + ia), ya = _mm256_loadu_pd(k.wy + ia);
    const __m256d xb = _mm256_loadu_pd(k.wx + ib), yb = _mm256_loadu_pd(k.wy + ib);
    const __m256d xc = _mm256_loadu_pd(k.wx + ic), yc = _mm256_loadu_pd(k.wy + ic);
    const __m256d e1x = _mm256_sub_pd(xb, xa), e1y = _mm256_sub_pd(yb, ya);
    const __m256d e2x = _mm256_sub_pd(xc, xa), e2y = _mm256_sub_pd(yc, ya);
    const __m256d area = _mm256_sub_pd(_mm256_mul_pd(e1x, e2y), _mm256_mul_pd(e1y, e2x));
    const __m256d sum = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(absolute(e1x), absolute(e1y)), absolute(e2x)), absolute(e2y));
    const __m256d slack = _mm256_add_pd(_mm256_mul_pd(sum, d2), d8);
    const __m256d culled = _mm256_or_pd(
        _mm256_and_pd(ccw, _mm256_cmp_pd(area, slack, _CMP_GT_OQ)),
        _mm256_and_pd(cw, _mm256_cmp_pd(area, _mm256_sub_pd(zero, slack), _CMP_LT_OQ)));
    const __m256d cx0 = _mm256_min_pd(
        _mm256_min_pd(_mm256_loadu_pd(k.lox + ia), _mm256_loadu_pd(k.lox + ib)), _mm256_loadu_pd(k.lox + ic));
    const __m256d cx1 = _mm256_max_pd(
        _mm256_max_pd(_mm256_loadu_pd(k.hix + ia), _mm256_loadu_pd(k.hix + ib)), _mm256_loadu_pd(k.hix + ic));
    const __m256d cy0 = _mm256_min_pd(
        _mm256_min_pd(_mm256_loadu_pd(k.loy + ia), _mm256_loadu_pd(k.loy + ib)), _mm256_loadu_pd(k.loy + ic));
    const __m256d cy1 = _mm256_max_pd(
        _mm256_max_pd(_mm256_loadu_pd(k.hiy + ia), _mm256_loadu_pd(k.hiy + ib)), _mm256_loadu_pd(k.hiy + ic));
    const __m256d none = _mm256_or_pd(_mm256_cmp_pd(cx1, cx0, _CMP_LT_OQ), _mm256_cmp_pd(cy1, cy0, _CMP_LT_OQ));
    const __m256d open = _mm256_andnot_pd(_mm256_or_pd(culled, none), all);
    const __m256d wide = _mm256_sub_pd(cx1, cx0);
    const __m256d cells = _mm256_mul_pd(_mm256_add_pd(wide, one), _mm256_add_pd(_mm256_sub_pd(cy1, cy0), one));
    const __m256d small = _mm256_cmp_pd(cells, four, _CMP_LE_OQ);
    __m256d reach = open;
    const __m256d look = _mm256_and_pd(open, small);
    if (_mm256_movemask_pd(look)) {
      // The centres of each box, one per pass, as the scalar form takes them
      // row by row: the box is w + 1 centres wide.
      const __m256d w1 = _mm256_cmp_pd(wide, one, _CMP_GE_OQ), w2 = _mm256_cmp_pd(wide, two, _CMP_GE_OQ);
      const __m256d w3 = _mm256_cmp_pd(wide, three, _CMP_GE_OQ), is1 = _mm256_cmp_pd(wide, one, _CMP_EQ_OQ);
      const __m256d is0 = _mm256_cmp_pd(wide, zero, _CMP_EQ_OQ);
      const __m256d dx[4] = {zero, _mm256_blendv_pd(zero, one, w1), _mm256_blendv_pd(zero, two, w2),
                             _mm256_blendv_pd(_mm256_blendv_pd(zero, one, is1), three, w3)};
      const __m256d dy[4] = {zero, _mm256_blendv_pd(one, zero, w1),
                             _mm256_blendv_pd(_mm256_blendv_pd(two, one, is1), zero, w2),
                             _mm256_blendv_pd(
                                 _mm256_blendv_pd(_mm256_blendv_pd(one, three, is0), one, is1), zero, w3)};
      const __m256d ex[3] = {e1x, _mm256_sub_pd(xc, xb), _mm256_sub_pd(xa, xc)};
      const __m256d ey[3] = {e1y, _mm256_sub_pd(yc, yb), _mm256_sub_pd(ya, yc)};
      const __m256d vx[3] = {xa, xb, xc}, vy[3] = {ya, yb, yc};
      __m256d covered = zero;
      for (int q = 0; q < 4; ++q) {
        const __m256d kx = _mm256_add_pd(cx0, dx[q]), ky = _mm256_add_pd(cy0, dy[q]);
        const __m256d valid = _mm256_and_pd(_mm256_cmp_pd(kx, cx1, _CMP_LE_OQ), _mm256_cmp_pd(ky, cy1, _CMP_LE_OQ));
        const __m256d px = _mm256_add_pd(kx, half), py = _mm256_add_pd(ky, half);
        __m256d dist[3];
        for (int e = 0; e < 3; ++e)
          dist[e] = _mm256_add_pd(absolute(_mm256_sub_pd(vx[e], px)), absolute(_mm256_sub_pd(vy[e], py)));
        __m256d neg = zero, pos = zero;
        for (int e = 0; e < 3; ++e) {
          const __m256d s = _mm256_add_pd(_mm256_mul_pd(d1, _mm256_add_pd(dist[e], dist[e == 2 ? 0 : e + 1])), d8);
          const __m256d v = _mm256_sub_pd(_mm256_mul_pd(ex[e], _mm256_sub_pd(py, vy[e])),
                                          _mm256_mul_pd(ey[e], _mm256_sub_pd(px, vx[e])));
          neg = _mm256_or_pd(neg, _mm256_cmp_pd(v, _mm256_sub_pd(zero, s), _CMP_LT_OQ));
          pos = _mm256_or_pd(pos, _mm256_cmp_pd(v, s, _CMP_GT_OQ));
        }
        covered = _mm256_or_pd(covered, _mm256_andnot_pd(_mm256_and_pd(neg, pos), valid));
      }
      reach = _mm256_and_pd(open, _mm256_or_pd(_mm256_andnot_pd(small, all), covered));
    }
    int m = _mm256_movemask_pd(reach);
    const int mid = _mm256_movemask_pd(_mm256_and_pd(
        _mm256_andnot_pd(small, open), _mm256_cmp_pd(cells, _mm256_set1_pd(kLookMost), _CMP_LE_OQ)));
    if (mid) {
      alignas(32) double bx0[4], bx1[4], by0[4], by1[4];
      _mm256_store_pd(bx0, cx0);
      _mm256_store_pd(bx1, cx1);
      _mm256_store_pd(by0, cy0);
      _mm256_store_pd(by1, cy1);
      for (int l = 0; l < 4; ++l)
        if ((mid >> l) & 1) {
          const double x[3] = {k.wx[ia + l], k.wx[ib + l], k.wx[ic + l]};
          const double y[3] = {k.wy[ia + l], k.wy[ib + l], k.wy[ic + l]};
          const bool lit = scalarcover(edges(f, x, y), bx0[l], bx1[l], by0[l], by1[l]);
          m = lit ? m | (1 << l) : m & ~(1 << l);
        }
    }
    for (int l = 0; l < 4; ++l) out[per * (j + l)] = static_cast<unsigned char>((m >> l) & 1);
  }
  if (j < n) scalarkinds(f, a, b, c, j, n, out, per);
}

bool scalaronly = false; // set in tests that want the scalar forms

#endif

void corners(const Map& f, const SphereCorners& g, int nv) {
#if defined(ZC_VISIBLE_AVX2)
  if (kernelbuild() == Build::avx2 && !scalaronly) return avx2corners(f, g, nv);
#endif
  scalarcorners(f, g, 0, nv);
}

void kinds(const Map& f, int a, int b, int c, int n, unsigned char* out, int per) {
#if defined(ZC_VISIBLE_AVX2)
  if (kernelbuild() == Build::avx2 && !scalaronly) return avx2kinds(f, a, b, c, n, out, per);
#endif
  scalarkinds(f, a, b, c, 0, n, out, per);
}

// The window map of the mesh, or false when its box comes near a clip plane;
// beyond is set when the whole box is surely beyond one.
bool window_map(const WindowView& view, const SphereCorners& g, Map& f, bool& beyond) {
  beyond = false;
  const GLint* vp = view.viewport;
  if (!(std::fabs(vp[0]) + vp[2] <= kFar && std::fabs(vp[1]) + vp[3] <= kFar)) return false;
  // M = P V, the bound |P| |V| over any V GL may hold, and how far |P| times
  // that V's distance from ours moves a clip coordinate; column-major like GL's.
  double a[16], b[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double s = 0, t = 0, q = 0;
      for (int k = 0; k < 4; ++k) {
        const double p = view.projection[4 * k + r], v = view.modelview[4 * c + k];
        const double dv = view.modelview_error[4 * c + k];
        s += p * v;
        t += std::fabs(p) * (std::fabs(v) + dv);
        q += std::fabs(p) * dv;
      }
      f.m[4 * c + r] = s;
      a[4 * c + r] = t;
      b[4 * c + r] = q;
    }
  const double* m = f.m;
  const double* box = g.box;
  // Over the box: how far each clip coordinate may be from GL's (e), and how
  // far from the box's centre it reaches.
  double e[4], reach[4];
  for (int k = 0; k < 4; ++k) {
    e[k] = kClipSlack * (a[k] * box[0] + a[4 + k] * box[1] + a[8 + k] * box[2] + a[12 + k]) +
           (b[k] * box[0] + b[4 + k] * box[1] + b[8 + k] * box[2] + b[12 + k]);
    reach[k] = std::fabs(m[k]) * box[0] + std::fabs(m[4 + k]) * box[1] + std::fabs(m[8 + k]) * box[2];
  }
  for (int k = 0; k < 3; ++k)
    for (int sign = 0; sign < 2; ++sign) {
      const double side = sign == 0 ? 1.0 : -1.0;
      // side c_k - c_w over the box, at its least
      const double least = side * m[12 + k] - m[15] - std::fabs(side * m[k] - m[3]) * box[0] -
                           std::fabs(side * m[4 + k] - m[7]) * box[1] -
                           std::fabs(side * m[8 + k] - m[11]) * box[2];
      if (least > e[k] + e[3]) {
        beyond = true;
        return false;
      }
    }
  const double wlo = m[15] - reach[3] - e[3];
  if (!(wlo > 0)) return false;
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(m[12 + k]) + reach[k] + e[k] < wlo)) return false;

  // Inside the clip volume |x / w|, |y / w| <= 1: so much can the division,
  // the viewport and the snap move a corner.
  f.sx = 0.5 * vp[2];
  f.tx = vp[0] + 0.5 * vp[2];
  f.sy = 0.5 * vp[3];
  f.ty = vp[1] + 0.5 * vp[3];
  const double s = greater(f.sx, f.sy);
  const double eq = (greater(e[0], e[1]) + e[3]) / wlo + 4 * kU;
  const int bits = view.subpixel_bits < 0 ? 0 : view.subpixel_bits > 16 ? 16 : view.subpixel_bits;
  const double snap = std::ldexp(1.0, -bits);
  f.d = s * eq + 2 * kU * (s + greater(std::fabs(f.tx), std::fabs(f.ty))) + snap + kOwn;
  f.affine = m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1; // w = 1, exactly in GL too
  f.ccw = view.culled & 1;
  f.cw = view.culled & 2;
  return true;
}

// Whether index holds the facets of n bands in the order above: checked once
// for each n, as the filter reads the corners from the layout.
bool same_layout(int n, const GLushort* index) {
  thread_local int checked = 0;
  if (n == checked) return true;
  const int cols = 2 * n + 1;
  int q = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 2 * n; ++j) {
      const int c0 = i * cols + j, c1 = c0 + cols, c2 = c1 + 1, c3 = c0 + 1;
      int tri[2][3] = {{c1, c2, c0}, {c2, c3, c0}};
      int m = 2;
      if (i == 0) m = 1;
      if (i == n - 1) {
        tri[0][1] = c3;
        m = 1;
      }
      for (int r = 0; r < m; ++r, ++q)
        for (int k = 0; k < 3; ++k)
          if (index[3 * q + k] != tri[r][k]) return false;
    }
  checked = n;
  return true;
}

} // namespace

void visible_scalar_only(bool on) {
#if defined(ZC_VISIBLE_AVX2)
  scalaronly = on;
#else
  (void)on;
#endif
}

bool window_view(WindowView& view) {
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  if (mode != GL_RENDER) return false;
  GLint fill[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, fill);
  if (fill[0] != GL_FILL || fill[1] != GL_FILL) return false;
  if (glIsEnabled(GL_POLYGON_SMOOTH)) return false;
  GLint samples = 1;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
  if (samples != 0) return false;
  glGetFloatv(GL_PROJECTION_MATRIX, view.projection);
  GLfloat modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  for (int k = 0; k < 16; ++k) {
    view.modelview[k] = modelview[k];
    view.modelview_error[k] = 0;
  }
  glGetIntegerv(GL_VIEWPORT, view.viewport);
  view.subpixel_bits = 0; // a whole pixel, should GL not say
  glGetIntegerv(GL_SUBPIXEL_BITS, &view.subpixel_bits);
  view.culled = 0;
  if (!glIsEnabled(GL_CULL_FACE)) return true;
  GLint face = 0, front = 0;
  glGetIntegerv(GL_CULL_FACE_MODE, &face);
  glGetIntegerv(GL_FRONT_FACE, &front);
  const int ccw = 1, cw = 2;
  const int front_bit = front == GL_CW ? cw : ccw;
  const int back_bit = front == GL_CW ? ccw : cw;
  if (face == GL_FRONT || face == GL_FRONT_AND_BACK) view.culled |= front_bit;
  if (face == GL_BACK || face == GL_FRONT_AND_BACK) view.culled |= back_bit;
  return true;
}

int visible_triangles(const WindowView& view, const SphereCorners& mesh, const GLushort* index,
                      int count, GLushort* out) {
  const int n = mesh.n;
  // The facets of band i are triangles (c1, c2, c0) and (c2, c3, c0) of the
  // corners c0 = (i, j), c1 = (i + 1, j), c2 = (i + 1, j + 1), c3 = (i, j + 1),
  // without c2 on the last band and c3 on the first.
  const int expected = n < 2 ? 0 : 3 * (4 * n + 4 * n * (n - 2));
  Map f;
  bool beyond = false;
  if (n < 2 || n > VISIBLE_MAXBANDS || count != expected || !window_map(view, mesh, f, beyond)) {
    if (beyond) return 0;
    for (int k = 0; k < count; ++k) out[k] = index[k];
    return count;
  }
  const int cols = 2 * n + 1;
  if (!same_layout(n, index)) {
    for (int k = 0; k < count; ++k) out[k] = index[k];
    return count;
  }
  corners(f, mesh, (n + 1) * cols);

  int t = 0; // the first triangle of the band
  for (int i = 0; i < n; ++i) {
    const int c0 = i * cols, c1 = c0 + cols, c2 = c1 + 1, c3 = c0 + 1;
    const bool first = i == 0, last = i == n - 1;
    const int per = first || last ? 1 : 2;
    if (!last) kinds(f, c1, c2, c0, 2 * n, kind + t, per);
    if (!first && !last) kinds(f, c2, c3, c0, 2 * n, kind + t + 1, per);
    if (last) kinds(f, c1, c3, c0, 2 * n, kind + t, per);
    t += per * 2 * n;
  }

  int kept = 0;
  for (int q = 0; q < t; ++q) {
    out[kept] = index[3 * q];
    out[kept + 1] = index[3 * q + 1];
    out[kept + 2] = index[3 * q + 2];
    kept += 3 * (kind[q] != 0);
  }
  return kept;
}

} // namespace zc
