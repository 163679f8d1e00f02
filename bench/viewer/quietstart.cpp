/*
 * Opens the window first, so that a GL context exists for the drawing state, then loads the model
 * with stdout silenced.
 */
#include "quietstart.h"

#include <unistd.h>

#include "auxkit.h"
#include "core.h"
#include "glparam.h"
#include "viewer.h"
#include "viewstate.h"

namespace zcbench {

void quiet(std::FILE* stream) {
  std::fflush(stream);
  if (!std::freopen("/dev/null", "w", stream)) std::perror("/dev/null");
}

void open_and_load(const char* title) {
  zc::heaptune();
  auxInitDisplayMode(AUX_RGB | AUX_DOUBLE | AUX_DEPTH);
  auxInitPosition(370, 100, zc::vs.xsize, zc::vs.ysize);
  auxInitWindow(title);
  zc::glstate();
  quiet(stderr);
  const int out = dup(1);
  quiet(stdout);
  zc::setpaths();
  zc::glparam(zc::vs.Eyex, zc::vs.Eyey, zc::vs.Eyez);
  zc::sim.spdiv = 4;
  zc::sim.Ns = 0;
  zc::vs.Intcalc = 1;
  zc::cmd0();
  zc::cmd1();
  // Empties the buffer while it still leads to /dev/null; after dup2 the start-up lines would
  // reach the real stdout.
  std::fflush(stdout);
  dup2(out, 1);
  close(out);
}

} // namespace zcbench
