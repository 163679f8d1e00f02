// The small graphics parameter file read at start-up by both programs.
#pragma once

namespace zc {

inline constexpr int GLPARAMLEN = 512;
extern char Glparamfile[GLPARAMLEN];

// Reads "data/param" into sphere0, stress0, the eye point and Gstep, printing
// the echo lines. A missing file, or a Gstep outside 1..50, ends the program
// with status -1.
void glparam(double& eyex, double& eyey, double& eyez);

} // namespace zc
