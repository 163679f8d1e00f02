// The display check of start-up, Win32 build: a console program always has a
// desktop to open its window on.
#include "displaycheck.h"

namespace zc {

void requiredisplay(const char*) {}

} // namespace zc
