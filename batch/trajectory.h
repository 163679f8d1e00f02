// Trajectory (extended XYZ) and energy log (CSV) of the headless runner.
#pragma once

#include <cstdio>

namespace zc {

// One extended-XYZ frame of the current state; frame is the frame step.
bool write_xyz_frame(std::FILE* f, int frame);

bool write_log_header(std::FILE* f);
bool write_log_row(std::FILE* f, int frame);

} // namespace zc
