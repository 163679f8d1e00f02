// The viewer's start-up for the benchmark programs, without its lines.
#pragma once

#include <cstdio>

namespace zcbench {

// Sends a stream to /dev/null from here on.
void quiet(std::FILE* stream);

// Opens the 500 x 500 window with the program's drawing state and loads the
// model in data/ of the working directory, the calculation paused at Ns 0.
// stderr stays silent afterwards; stdout comes back once the model is read.
void open_and_load(const char* title);

} // namespace zcbench
