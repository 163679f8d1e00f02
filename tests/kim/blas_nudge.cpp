// Loaded with LD_PRELOAD: the BLAS and LAPACK routines NumPy's linear algebra
// and matrix products call, each returning its results one unit in the last
// place up, as a BLAS that rounds otherwise (with fused multiply-adds, in
// another order) would. A result that does not change under it does not go
// through them.
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The libraries NumPy links, opened by their own names: Python loads them as
// local to its extension modules, where RTLD_NEXT does not look.
template <class F>
F next(const char* library, const char* name) {
  void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  void* f = lib ? dlsym(lib, name) : nullptr;
  if (!f) std::abort();
  return reinterpret_cast<F>(f);
}

void nudge(double* v, int rows, int cols, int ld) {
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      double& e = v[static_cast<long>(c) * ld + r];
      e = std::nextafter(e, std::numeric_limits<double>::infinity());
    }
}

enum { kRowMajor = 101, kNoTrans = 111 };

} // namespace

extern "C" {

void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
            int* info) {
  static auto real = next<void (*)(const int*, const int*, double*, const int*, int*, double*, const int*, int*)>("liblapack.so.3", "dgesv_");
  real(n, nrhs, a, lda, ipiv, b, ldb, info);
  nudge(b, *n, *nrhs, *ldb);
}

void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info) {
  static auto real = next<void (*)(const int*, const int*, double*, const int*, int*, int*)>("liblapack.so.3", "dgetrf_");
  real(m, n, a, lda, ipiv, info);
  nudge(a, *m, *n, *lda);
}

void cblas_dgemm(int order, int ta, int tb, int m, int n, int k, double alpha, const double* a, int lda,
                 const double* b, int ldb, double beta, double* c, int ldc) {
  static auto real = next<void (*)(int, int, int, int, int, int, double, const double*, int, const double*, int,
                                   double, double*, int)>("libblas.so.3", "cblas_dgemm");
  real(order, ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  if (order == kRowMajor)
    nudge(c, n, m, ldc);
  else
    nudge(c, m, n, ldc);
}

void cblas_dsyrk(int order, int uplo, int trans, int n, int k, double alpha, const double* a, int lda,
                 double beta, double* c, int ldc) {
  static auto real = next<void (*)(int, int, int, int, int, double, const double*, int, double, double*, int)>("libblas.so.3", "cblas_dsyrk");
  real(order, uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
  nudge(c, n, n, ldc);
}

void cblas_dgemv(int order, int trans, int m, int n, double alpha, const double* a, int lda, const double* x,
                 int incx, double beta, double* y, int incy) {
  static auto real = next<void (*)(int, int, int, int, double, const double*, int, const double*, int, double,
                                   double*, int)>("libblas.so.3", "cblas_dgemv");
  real(order, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
  const int len = trans == kNoTrans ? m : n;
  nudge(y, 1, len, incy < 0 ? -incy : incy);
}

double cblas_ddot(int n, const double* x, int incx, const double* y, int incy) {
  static auto real = next<double (*)(int, const double*, int, const double*, int)>("libblas.so.3", "cblas_ddot");
  return std::nextafter(real(n, x, incx, y, incy), std::numeric_limits<double>::infinity());
}

} // extern "C"
