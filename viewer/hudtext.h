// The information layer's text, formatted from the core's and the viewer's
// state: what the window shows is also what the test hook writes.
#pragma once

namespace zc {

inline constexpr int HUDLINE = 160; // characters per line, with the terminator
inline constexpr int NSTATUS = 5;   // lines of the status line

// The status line's lines; fps is the measured frame rate (0: not yet known).
void statuslines(double fps, char (*out)[HUDLINE]);

// Simulated time, in fs below a picosecond and in ps above.
void formattime(double seconds, char* out, int size);

} // namespace zc
