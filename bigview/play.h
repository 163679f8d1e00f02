// The viewer's trajectory player: zarncarbon --play FILE.
#pragma once

#include <memory>

#include "source.h"

namespace zc::big {

class BigSource;

// Opens the trajectory and its window and plays it; never returns. A file
// that cannot be played ends the program with one line and status -1.
[[noreturn]] void playmain(const char* path, const char* progname);

// The part before the loop: the file, the window of width x height, GL and
// the fitted view. Programs that draw the frames themselves (benchmarks) stop here.
void playstart(const char* path, const char* progname, int width, int height);

// The same for frames from any source (whose first frame must be there),
// shown and steered through source, and the loop after either; it never
// returns.
void showsource(std::unique_ptr<frames::Source> traj, std::unique_ptr<BigSource> source,
                const char* progname, int width, int height);
[[noreturn]] void playloop();

} // namespace zc::big
