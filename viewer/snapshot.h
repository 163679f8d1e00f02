// Saves the running model as a new model directory that the viewer can run.
#pragma once

#include <string>

namespace zc {

struct SnapshotState {
  int counter = 1; // the number the next snapshot tries first
};

extern SnapshotState snapshots;

// Writes snapshotNNN/ (the first free number from 001) in the working
// directory: data/fort3, fort1, fort12, fort2, param, fort13 when the model
// has a list of shown atoms, and snapshot.xyz, all from the current state.
// A state that the model reader would refuse is not written. Every write is
// checked; on failure what was written is removed again.
// Returns true with the directory's name in dir, or false with the reason in
// why (naming the file).
bool writesnapshot(double eyex, double eyey, double eyez, std::string& dir, std::string& why);

// The key: saves a snapshot and prints one line saying what was written.
void SaveSnapshot();

} // namespace zc
