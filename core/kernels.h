// Which build of the block kernels runs: every kernel is one source compiled
// twice, for the baseline of its platform and for x86-64 processors with AVX2
// and FMA, and this is the one place that chooses between them, once at
// start-up, by the same test on every platform (aarch64 and other x86-64
// processors take the baseline). Both builds give the same bits, so the
// choice changes speed only; the tests run each kernel both ways.
#pragma once

namespace zc {

enum class Build { baseline, avx2 };

namespace kerneldetail {
extern Build build;
} // namespace kerneldetail

inline Build kernelbuild() { return kerneldetail::build; }

// Whether this processor can run the AVX2 build.
bool avx2available();

// For the tests: runs build b from now on; false (nothing changed) when b is
// the AVX2 build on a processor without it.
bool usekernelbuild(Build b);

} // namespace zc
