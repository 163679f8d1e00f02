// --stay: the end of the run leaves the last frame on screen, paused, with
// every view key, the capture and the snapshot still working.
#include <cstdio>

#include "runstate.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

bool stayatend() {
  if (!rs.stay) return false;
  vs.Intcalc = 1;
  if (!rs.finished) {
    rs.finished = 1;
    std::fprintf(stderr, "(Run finished; the window stays: Escape or Q quits.)\n");
  }
  return true;
}

} // namespace zc
