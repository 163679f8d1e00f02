// One source, four atoms at a time (simd4.h), built twice (kernels.h): each
// value is the scalar form's sum in its order, lane by lane, so every build
// agrees to the bit with the atom-by-atom form the tail runs.
#include "gearblock.h"

#include "kernels.h"
#include "simd4.h"

namespace zc {

namespace {

using namespace simd;

// The rows 1 to 3 of the coefficients, for one atom (T = double) or four
// (T = d4), read once before the loop.
template <class T> struct Rows {
  T a11, a12, a13, a14, a15, a22, a23, a24, a25, a33, a34, a35;
};

// Inlined like every function that takes or gives four-double values: a call
// between a kernel's AVX2 build and a baseline function would disagree on how
// they are passed (an unoptimised build makes such calls).
template <class T> ZC_LANES T wide(double c) { return T{} + c; }

template <class T> ZC_LANES Rows<T> rows(const double (&a)[6][6]) {
  return Rows<T>{wide<T>(a[1][1]), wide<T>(a[1][2]), wide<T>(a[1][3]), wide<T>(a[1][4]),
                 wide<T>(a[1][5]), wide<T>(a[2][2]), wide<T>(a[2][3]), wide<T>(a[2][4]),
                 wide<T>(a[2][5]), wide<T>(a[3][3]), wide<T>(a[3][4]), wide<T>(a[3][5])};
}

template <class T>
ZC_LANES void predictone(const Rows<T>& a, T xi, T vi, T h1, T h2, T h3, T& x, T& v, T& p) {
  x = a.a11 * xi + a.a12 * vi + a.a13 * h3 + a.a14 * h2 + a.a15 * h1;
  v = a.a22 * vi + a.a23 * h3 + a.a24 * h2 + a.a25 * h1;
  p = a.a33 * h3 + a.a34 * h2 + a.a35 * h1;
}

template <class T>
ZC_LANES void correctone(double c1, double c2, double c3, T f, T p, T& x, T& v, T& a3) {
  const T d = f - p;
  x = x + c1 * d;
  v = v + c2 * d;
  a3 = p + c3 * d;
}

ZC_LANES void predict(int n, const double (&af)[6][6], double* x, double* v, double* a1, double* a2,
                      const double* a3, double* p) {
  const Rows<d4> a = rows<d4>(af);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const d4 h2 = load(a2 + i), h3 = load(a3 + i);
    d4 xi, vi, pi;
    predictone(a, load(x + i), load(v + i), load(a1 + i), h2, h3, xi, vi, pi);
    store(x + i, xi);
    store(v + i, vi);
    store(p + i, pi);
    store(a1 + i, h2);
    store(a2 + i, h3);
  }
  const Rows<double> b = rows<double>(af);
  for (; i < n; ++i) {
    const double h2 = a2[i], h3 = a3[i];
    predictone(b, x[i], v[i], a1[i], h2, h3, x[i], v[i], p[i]);
    a1[i] = h2;
    a2[i] = h3;
  }
}

ZC_LANES void correct(int n, double c1, double c2, double c3, const double* f, const double* p,
                      double* x, double* v, double* a3) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    d4 xi = load(x + i), vi = load(v + i), ai;
    correctone(c1, c2, c3, load(f + i), load(p + i), xi, vi, ai);
    store(x + i, xi);
    store(v + i, vi);
    store(a3 + i, ai);
  }
  for (; i < n; ++i) correctone(c1, c2, c3, f[i], p[i], x[i], v[i], a3[i]);
}

#if defined(ZC_AVX2_BUILD)
ZC_AVX2 void avx2predict(int n, const double (&a)[6][6], double* x, double* v, double* a1, double* a2,
                         const double* a3, double* p) {
  predict(n, a, x, v, a1, a2, a3, p);
}

ZC_AVX2 void avx2correct(int n, double c1, double c2, double c3, const double* f, const double* p,
                         double* x, double* v, double* a3) {
  correct(n, c1, c2, c3, f, p, x, v, a3);
}
#endif

} // namespace

void gearpredict(int n, const double (&af)[6][6], double* x, double* v, double* a1, double* a2,
                 const double* a3, double* p) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2predict(n, af, x, v, a1, a2, a3, p);
#endif
  predict(n, af, x, v, a1, a2, a3, p);
}

void gearcorrect(int n, double c1, double c2, double c3, const double* f, const double* p,
                 double* x, double* v, double* a3) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2correct(n, c1, c2, c3, f, p, x, v, a3);
#endif
  correct(n, c1, c2, c3, f, p, x, v, a3);
}

} // namespace zc
