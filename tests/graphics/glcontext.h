// A GL context on a private Xvfb, in the state the program's start-up leaves.
#pragma once

#include <gtest/gtest.h>

#include <vector>

namespace gltest {

// Starts the server and opens a 500 x 500 double-buffered RGB window with a
// depth buffer; false (with a line on stderr) if either fails.
bool open_context();
void close_context();

// Light, material and the fixed state, as start-up sets them.
void startup_state();

// The start-up state, the whole 500 x 500 window as viewport, the view volume
// -20 .. 20 in x and y and -100 .. 100 in depth, the model-view identity.
void test_view();

// The back buffer's colours (RGB, rows packed) and depths, after glFinish.
void read_back_buffer(std::vector<unsigned char>& colour, std::vector<unsigned>& depth);

// A suite of tests under one context, opened for the suite and closed after it.
class ContextSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite() { context = open_context(); }
  static void TearDownTestSuite() { close_context(); }
  static bool context;
};

} // namespace gltest
