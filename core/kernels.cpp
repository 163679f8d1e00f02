// The start-up choice of kernels.h.
#include "kernels.h"

namespace zc {

bool avx2available() {
#if defined(__x86_64__) && defined(__GNUC__)
  // The initialiser of kerneldetail::build calls this during static initialisation, when the
  // runtime may not yet have filled in the processor data both tests read.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

namespace kerneldetail {
Build build = avx2available() ? Build::avx2 : Build::baseline;
} // namespace kerneldetail

bool usekernelbuild(Build b) {
  if (b == Build::avx2 && !avx2available()) return false;
  kerneldetail::build = b;
  return true;
}

} // namespace zc
