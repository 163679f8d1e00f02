// A private X server for tests that need a GL context: it picks a free display
// number itself (so tests run side by side) and dies with the test process.
#pragma once

#include <string>

namespace zctest {

// Starts Xvfb with GLX and the given screen (e.g. "1280x1024x24"), waits a
// bounded time for its display number and sets DISPLAY. Returns the display
// (":N"), or an empty string if the server did not come up.
std::string start_xvfb(const char* screen);
void stop_xvfb();

} // namespace zctest
