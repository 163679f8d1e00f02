// The viewer's trajectory player: zarncarbon --play FILE.
#pragma once

namespace zc::big {

// Opens the trajectory and its window and plays it; never returns. A file
// that cannot be played ends the program with one line and status -1.
[[noreturn]] void playmain(const char* path, const char* progname);

// The part before the loop: the file, the window of width x height, GL and
// the fitted view. Programs that draw the frames themselves (benchmarks) stop here.
void playstart(const char* path, const char* progname, int width, int height);

} // namespace zc::big
