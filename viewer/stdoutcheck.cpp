// The exit check of the standard output.
#include "stdoutcheck.h"

#include <cstdio>
#include <cstdlib>

namespace zc {

namespace {

// Registered first, so it runs last, after the toolkit has let go of the
// window; _Exit because exit may not be called again from here.
void check() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "standard output : write error.\n");
    std::_Exit(-1);
  }
}

} // namespace

void checkstdoutatexit() { std::atexit(check); }

} // namespace zc
