// The viewer's trajectory player: zarncarbon --play FILE.
#pragma once

namespace zc::big {

// Opens the trajectory and its window and plays it; never returns. A file
// that cannot be played ends the program with one line and status -1.
[[noreturn]] void playmain(const char* path, const char* progname);

} // namespace zc::big
