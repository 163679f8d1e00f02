// The viewer's own state: how the user looks at the model, what is picked,
// and the matrices of the last frame. One instance, created with the start
// values below and never freed.
#pragma once

namespace zc {

inline constexpr int SELECTBUFSIZE = 512;

// At 100 one atom fills the window; at 0.01 the window spans some 170 nm,
// far more than any cell of 200 atoms. Beyond, the zoom only runs on to
// infinity or zero, and an insertion far out of the cell.
inline constexpr double SCALEMIN = 0.01;
inline constexpr double SCALEMAX = 100.0;

struct ViewState {
  // picking and dragging
  int motion = -1; // picked atom, -1 for none
  int SIGN = 0;    // 0 single mode, 1 group mode
  int Move = 0;    // right button held
  int Drag = 0;    // left button held
  float first0_x = 0, first0_y = 0; // pointer at the right-button press, view units
  float first_x = 0, first_y = 0;   // pointer at the previous drag frame, view units
  float diff_x = 0, diff_y = 0;     // pointer offset from the press, view units
  float move_x = 0, move_y = 0;     // this frame's drag displacement, cell units
  float clic_x = 0, clic_y = 0;     // pointer at the left-button press, pixels

  // view transform and volume
  float spin_x = 0, spin_y = 0;
  float spin_lx = 0, spin_ly = 0;
  float scale = 1.0f;
  float panx1 = -20, panx2 = 20;
  float pany1 = -20, pany2 = 20;
  float panz1 = -20, panz2 = 20;
  int O_P = 0; // 0 orthographic, 1 perspective
  double Eyex = 0, Eyey = 0, Eyez = 0;
  int Shade = 0;  // 0 smooth, 1 flat
  int STRESS = 1; // 1 plain spheres, 0 stress ellipsoids
  int Intcalc = 1; // 1 paused, 0 running

  int xsize = 500, ysize = 500;
  double TransFacX = 1.5e10, TransFacY = 1.5e10, TransFacZ = 1.5e10;
  float bound_box = 0.2f;
  float Picklength = 2.0f;

  float colset0[4] = {1.0f, 0.0f, 0.2f, 0.0f};
  float colset1[4] = {0.8f, 0.7f, 0.5f, 0.0f};
  float whitecolor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float yellowcolor[4] = {1.0f, 1.0f, 0.0f, 1.0f};

  // captured after each frame, for picking
  int view[4] = {0, 0, 0, 0};
  double mvmatrix[16] = {};
  double projmatrix[16] = {};
  double wx = 0, wy = 0, wz = 0;

  unsigned int selectBuf[SELECTBUFSIZE] = {};
};

extern ViewState vs;

} // namespace zc
