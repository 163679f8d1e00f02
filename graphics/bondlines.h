// Bonds as unlit lines 2 pixels wide, the line state set once for all of them.
#pragma once

namespace zc {

// Sets the bonds' line width, colour, front-face line mode and no lighting.
void bondlines_begin(const float* colour);
// One bond from (x1, y1, z1) to (x2, y2, z2), each as a single-precision
// GL_LINES pair; inside a run the pairs share one glBegin .. glEnd.
void bondline(double x1, double y1, double z1, double x2, double y2, double z2);
void bondrun_begin();
void bondrun_end();
// Back to filled front faces and lighting; the width stays 2.
void bondlines_end();

} // namespace zc
