// The idle callback: picking while the right button is held, else rotation
// while the left one is, and one frame in every case.
#include "core.h"
#include "fitview.h"
#include "framecap.h"
#include "runstate.h"
#include "viewer.h"
#include "viewopts.h"
#include "viewstate.h"

namespace zc {

namespace {

// --fit: on the first idle call, before the first frame, in the window size
// asked for.
void startview() {
  if (!vo.fit) return;
  vo.fit = false;
  FitView();
}

// Under a frame-rate cap the right button's pick and drag still follow the
// pointer at the rate of the idle calls, not of the frames, so a drag moves
// the same whatever the cap; the frames only show it.
void dragbetween() {
  if (!vs.Move) return;
  if (vs.motion == -1)
    selectpass();
  else if (!rs.pull)
    ModelMove();
}

} // namespace

void ModelSpin() {
  startview();
  if (idlewait()) return;
  if (!framedue()) {
    dragbetween();
    return;
  }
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
