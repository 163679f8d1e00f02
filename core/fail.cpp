// The fatal start-up error: one line naming the file, then exit status -1.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core.h"

namespace zc {

void fail(const char* file, const char* fmt, ...) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s : ", file);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  std::exit(-1);
}

} // namespace zc
