// Four doubles as one value (GCC's vector extension, also Clang's), for the
// block kernels' single source: + - * / compare and select work lane by lane
// with the IEEE operation of the scalar form, so a kernel written with them
// gives the bits of its scalar loop on any target (contraction stays off).
// The compiler makes one register of it for AVX2, two SSE2 or NEON halves for
// the baseline x86-64 and aarch64 builds (kernels.h chooses between them).
#pragma once

#include <cstring>

// Every function here is inlined into its kernel, so no four-double value
// crosses a call and the calling convention the warning is about never
// applies.
#pragma GCC diagnostic ignored "-Wpsabi"

// Inlined into each build of a kernel, taking that build's instruction set.
#define ZC_LANES [[gnu::always_inline]] inline

// The AVX2 build of a kernel (kernels.h), on x86-64 only.
#if defined(__x86_64__) && defined(__GNUC__)
#define ZC_AVX2_BUILD 1
#define ZC_AVX2 __attribute__((target("avx2,fma")))
#endif

namespace zc::simd {

typedef double d4 __attribute__((vector_size(32)));
using m4 = decltype(d4{} < d4{}); // a comparison: all ones where true

ZC_LANES d4 load(const double* p) {
  d4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

ZC_LANES void store(double* p, d4 v) { std::memcpy(p, &v, sizeof v); }

// As a shuffle, which GCC makes one broadcast of where a list of four equal
// values becomes two halves put together; Clang knows only its own shuffle.
ZC_LANES d4 splat(double x) {
#if defined(__clang__)
  return __builtin_shufflevector(d4{x}, d4{x}, 0, 0, 0, 0);
#else
  return __builtin_shuffle(d4{x}, m4{});
#endif
}

// IEEE square roots, lane by lane: one instruction for the four where the
// core is built without errno for them (core/CMakeLists.txt).
ZC_LANES d4 sqrt(d4 a) {
  return d4{__builtin_sqrt(a[0]), __builtin_sqrt(a[1]), __builtin_sqrt(a[2]), __builtin_sqrt(a[3])};
}

// x[i[0]] .. x[i[3]], loaded one by one: faster than the gather instruction
// on the processors measured.
ZC_LANES d4 gather(const double* x, const int* i) { return d4{x[i[0]], x[i[1]], x[i[2]], x[i[3]]}; }

ZC_LANES bool any(m4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }

// b where the mask is all ones, a where it is zero: bits, not arithmetic.
ZC_LANES d4 pick(m4 mask, d4 a, d4 b) {
  return reinterpret_cast<d4>((reinterpret_cast<m4>(a) & ~mask) | (reinterpret_cast<m4>(b) & mask));
}

// Four values of four fields to four lines of those fields, or back: the
// same exchange of places both ways.
struct Four {
  d4 a, b, c, d;
};

ZC_LANES Four transpose(d4 a, d4 b, d4 c, d4 d) {
  const d4 t0 = __builtin_shufflevector(a, b, 0, 4, 2, 6), t1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
  const d4 t2 = __builtin_shufflevector(c, d, 0, 4, 2, 6), t3 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
  return Four{__builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 0, 1, 4, 5),
              __builtin_shufflevector(t0, t2, 2, 3, 6, 7), __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
}

// One axis of the cell, its edge and halves set up once, outside the loops.
struct Axis {
  bool periodic;
  d4 l, h, mh;
};

ZC_LANES Axis axis(double L, bool periodic) { return Axis{periodic, splat(L), splat(L / 2), splat(-L / 2)}; }

// The minimum image of four displacements on one axis, lane by lane as
// mimage (mimage.h): each test corrects at most once; -L/2 and +L/2 stay.
ZC_LANES d4 image(d4 d, const Axis& a) {
  if (!a.periodic) return d;
  d = d < a.mh ? d + a.l : d;
  return d > a.h ? d - a.l : d;
}

} // namespace zc::simd
