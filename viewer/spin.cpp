// The idle callback: picking while the right button is held, else rotation
// while the left one is, and one frame in every case.
#include "core.h"
#include "fitview.h"
#include "framecap.h"
#include "viewer.h"
#include "viewopts.h"
#include "viewstate.h"

namespace zc {

namespace {

// --fit: the first idle call comes after the first reshape, so the fit sees
// the window it fits into.
void startview() {
  if (!vo.fit) return;
  vo.fit = false;
  FitView();
}

} // namespace

void ModelSpin() {
  startview();
  if (idlewait()) return;
  if (!framedue()) return;
  if (vs.Move) {
    selectpass();
    ModelDraw();
  } else if (vs.Drag) {
    rotateframe();
    // Frames drawn while turning are coarse, to keep the turning smooth.
    const int keep = sim.spdiv;
    sim.spdiv = 2;
    ModelDraw();
    sim.spdiv = keep;
  } else {
    ModelDraw();
  }
}

} // namespace zc
