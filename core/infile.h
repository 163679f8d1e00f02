// The one way model files are read: regular files of bounded size only, so
// that a device, a FIFO or a directory in data/ is refused instead of read
// without end or waited on for ever.
#pragma once

#include <string>

namespace zc {

// Far above the largest model the capacities admit (200 atoms, 50 boundary
// records, 5 groups of 200, all at full precision: under 60 KB).
inline constexpr long long FILEMAX = 1 << 20; // bytes

// False when nothing is at path. Refuses (one line, exit -1) anything there
// that is not a regular file, or is larger than FILEMAX.
bool checkfile(const char* path);

// The whole text of a regular file; refuses a missing file with
// "<path> : no such file." and the rest as checkfile does.
std::string readfile(const char* path);

} // namespace zc
