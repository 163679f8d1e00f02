// The X display check of start-up (X11 build only).
#include "displaycheck.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zc {

void requiredisplay(const char* title) {
  static Display* held = XOpenDisplay(nullptr);
  if (held) return;
  const char* slash = std::strrchr(title, '/');
  const char* name = std::getenv("DISPLAY");
  std::fprintf(stderr, "%s: cannot open the X display \"%s\".\n", slash ? slash + 1 : title,
               name ? name : "");
  std::exit(-1);
}

} // namespace zc
