// Four doubles to a value, as GCC and Clang vector types: each operation is
// the IEEE operation lane by lane, so a kernel written in them gives the bits
// of its one-value-at-a-time form on every processor. The same source is
// compiled twice, for AVX2 and for the baseline instruction set (where the
// compiler splits each value), and the form is chosen once at start-up.
#pragma once

#include <cstdint>
#include <cstring>

// Every function over these types is inlined into its kernel, so no value
// crosses a call whose passing convention differs between the two
// instruction sets; the warning about that convention is off for the files
// that hold such kernels.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zc::tripsimd {

typedef double V4 __attribute__((vector_size(32)));
typedef std::int64_t M4 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline V4 load(const double* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline void store(double* p, V4 v) { std::memcpy(p, &v, sizeof v); }

// As a shuffle, which GCC turns into one broadcast where a list of four equal
// values, or the shuffle both compilers know, becomes two halves put together.
[[gnu::always_inline]] inline V4 splat(double x) {
#if defined(__clang__)
  return __builtin_shufflevector(V4{x}, V4{x}, 0, 0, 0, 0);
#else
  return __builtin_shuffle(V4{x}, M4{});
#endif
}

// Field a of entries e[0..3].
[[gnu::always_inline]] inline V4 gather(const double* a, const int* e) { return V4{a[e[0]], a[e[1]], a[e[2]], a[e[3]]}; }

// b where the mask is all ones, a where it is zero: bits, not arithmetic.
[[gnu::always_inline]] inline V4 pick(M4 mask, V4 a, V4 b) {
  return reinterpret_cast<V4>((reinterpret_cast<M4>(a) & ~mask) | (reinterpret_cast<M4>(b) & mask));
}

// Four values of four fields to four lines of those fields, or back: the
// same exchange of places both ways.
struct Four {
  V4 a, b, c, d;
};

[[gnu::always_inline]] inline Four transpose(V4 a, V4 b, V4 c, V4 d) {
  const V4 t0 = __builtin_shufflevector(a, b, 0, 4, 2, 6), t1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
  const V4 t2 = __builtin_shufflevector(c, d, 0, 4, 2, 6), t3 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
  return Four{__builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 0, 1, 4, 5),
              __builtin_shufflevector(t0, t2, 2, 3, 6, 7), __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
}

} // namespace zc::tripsimd

#if defined(__x86_64__) && defined(__GNUC__)
#define ZC_TRIPSIMD_X86 1
#define ZC_TRIPSIMD_AVX2 __attribute__((target("avx2")))
#endif
