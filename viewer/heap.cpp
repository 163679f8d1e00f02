// Mesa's software renderer allocates and frees large buffers in every frame.
// With glibc's default trim threshold the freed top of the heap goes back to
// the system each time and comes back as fresh pages to fault in, which costs
// more than half of a frame; keeping it makes the window about twice as fluid.
#include <cstdlib> // defines __GLIBC__ on glibc

#include "viewer.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zc {

void heaptune() {
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

} // namespace zc
