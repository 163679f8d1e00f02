// The line of a refusal: "<file> : <problem>" on stderr, after what stdout holds.
#include <cstdarg>
#include <cstdio>

#include "core.h"

namespace zc {

void failline(const char* file, const char* fmt, va_list ap) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s : ", file);
  std::vfprintf(stderr, fmt, ap);
  std::fputc('\n', stderr);
}

} // namespace zc
