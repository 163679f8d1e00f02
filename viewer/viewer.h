// The viewer's callbacks and drawing routines. Handlers take no arguments and
// only change state (and print their line); drawing happens in ModelDraw.
#pragma once

namespace zc {

// bindings.cpp
[[noreturn]] void realdraw();

// glstate.cpp
void glstate();

// heap.cpp: called once, before the window opens
void heaptune();

// frame.cpp
void ModelDraw();
struct DrawSettings draw_settings(); // the shapes' view of the model, now
void mdtographic();
void tographic(int atom); // the drawing coordinates of one atom
void mdproceed();
void DrawObject(int mode, int atom, const float* colour);
void GetViewInfo();

// view.cpp
void spincontrol(int inverse);
void viewvolume(); // the projection's volume onto the current matrix
void DragOn();
void DragOff();
void rotateframe(); // the rotation branch of ModelSpin
void ScaleUp();
void ScaleDown();
void pantrans(double dx, double dy, double dz);
void Righttrans();
void Lefttrans();
void Uptrans();
void Downtrans();
void ReshapeWindow(int width, int height);
void Ortho();
void Perspective();
void ModelSpinInit();
void ShadeMode();

// pick.cpp
void Single();
void Mix();
void MoveOn();
void MoveOff();
void selectpass(); // the picking branch of ModelSpin
int selectat(int x, int y); // the selection records at pixel (x, y) in vs.selectBuf; the hit count
void processHits(int hits, const unsigned int* buffer);
void ModelMove();
void FeedBack(int atom, const float* m);

// spin.cpp
void ModelSpin();

// insert.cpp
void NewAtom();

// runctl.cpp
void CalcStart();
void CalcContinue();
void CalcStop();
[[noreturn]] void ForcedQuit();
// The end report, then the end of the program, or with --stay the pause.
void QuitProgram();
void StressOn();

// stay.cpp: true when the window stays at the end of the run (it is then paused)
bool stayatend();

} // namespace zc
