// How the run is being watched: the frame-rate cap, whether the window stays
// at the end, and whether the run has ended. Small and readable, so that a
// status display can show it.
#pragma once

#include <chrono>

namespace zc {

struct RunState {
  int stay = 0;     // --stay: the end of the run pauses instead of exiting
  int finished = 0; // the run has ended and its end report is out (only with stay)
  int cap = 0;      // index into FRAMECAPS
  int pull = 0;     // 1: the right button pulls with the spring (its stiffness: spring.k)
  int stepped = 0;  // the single-step key has taken a step
  int dropped = 0;  // drag frames of the present drag whose motion was too fast
  std::chrono::steady_clock::time_point due; // when the capped rate lets the next frame come
};

// Frames per second of each cap step; 0 is no cap.
inline constexpr int FRAMECAPS[] = {0, 60, 30, 10, 2};
inline constexpr int NFRAMECAPS = sizeof FRAMECAPS / sizeof FRAMECAPS[0];

extern RunState rs;

} // namespace zc
