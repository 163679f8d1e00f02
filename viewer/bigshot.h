// A capture of the model alone, without the information layer, at a multiple
// of the window's size, drawn into an off-screen framebuffer.
#pragma once

namespace zc {

// Times the window's width and height a capture has: --shot-scale K.
inline constexpr int SHOTSCALEMAX = 8;
extern int shotscale;

// --shot-scale K at argv[a]; true when it was it. A bad K ends the program
// with one line and status -1.
bool shotoption(int argc, char** argv, int& a);

// The key: draws the current state (no simulation step) off-screen and saves
// it as the next free shotNNN.tif; one line says what was written or why not.
void BigShot();

} // namespace zc
