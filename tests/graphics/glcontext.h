// A GL context on a private Xvfb, in the state the program's start-up leaves.
#pragma once

namespace gltest {

// Starts the server and opens a 500 x 500 double-buffered RGB window with a
// depth buffer; false (with a line on stderr) if either fails.
bool open_context();
void close_context();

// Light, material and the fixed state, as start-up sets them.
void startup_state();

} // namespace gltest
