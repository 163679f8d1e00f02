// The viewer's own long options: window size and aspect, the frame-rate cap
// and the fit at start, the idle wait, the wheel's zoom towards the pointer.
// Each is off unless asked for.
#pragma once

#include <cstdio>

namespace zc {

struct ViewOptions {
  bool keepaspect = false;   // the view volume follows the window's shape
  bool fit = false;          // the fit key's view at start
  bool idlewait = false;     // no frames while paused with nothing changing
  bool wheelpointer = false; // the wheel zooms towards the point under the pointer
};

extern ViewOptions vo;

// The option at argv[a]; true when it was one of these (a then names its
// last word). A bad value ends the program with one line and status -1.
bool viewoption(int argc, char** argv, int& a);
void viewusage(std::FILE* out);

// --keep-aspect: the orthographic volume shown (x1, x2, y1, y2), the Parts'
// volume widened along the window's longer side; and the perspective's aspect.
void shownvolume(float* v);
double shownaspect();
// Pixels that make 40 view units across and up the window, for the pointer.
void viewunitspan(float& across, float& up);

// --wheel-to-pointer: zoom by the wheel's notches keeping the point under
// the pointer where it is (orthographic; in perspective a plain zoom).
void zoomtopointer(int notches);

} // namespace zc
