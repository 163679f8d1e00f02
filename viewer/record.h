// Recording the interactive run: the trajectory as extended XYZ (the runner's
// frames) and the plotted series as CSV. Nothing of it runs unless asked for.
#pragma once

#include <cstdio>
#include <string>

namespace zc {

struct Recording {
  std::FILE* f = nullptr;
  std::string path;   // the file written, or to be written again
  bool named = false; // path came from --record
  int every = 1;      // frame steps between frames
  int from = -1;      // frame step of the recording's first frame
  int last = -1;      // the latest frame step looked at
  long frames = 0;    // whole frames in the file
  long long good = 0; // bytes of those frames
  std::string plotpath; // --record-plots
  bool endhook = false; // the writing at the end is set up
};

extern Recording rec;

// --record FILE, --record-every N and --record-plots FILE at argv[a]; true
// when it was one of them (a then names the option's last word). A file that
// cannot be written or a bad count ends the program with one line and status -1.
bool recordoption(int argc, char** argv, int& a);
// The help lines of these options, for --help.
void recordusage(std::FILE* out);

// Once per frame, after the frame's step: writes the trajectory frame when one
// is due.
void recordframe();

// After every frame step: the plots' sample and the trajectory's frame of
// it, so that none is missed when two steps come between two frames (keys
// handled in one batch).
void stepdone();

// Keys: start or stop the trajectory; write the plots' CSV now.
void RecordToggle();
void PlotsSave();

} // namespace zc
