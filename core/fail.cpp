// The fatal start-up error: one line naming the file, then exit status -1.
#include <cstdarg>
#include <cstdlib>

#include "core.h"

namespace zc {

void fail(const char* file, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  failline(file, fmt, ap);
  va_end(ap);
  std::exit(-1);
}

} // namespace zc
