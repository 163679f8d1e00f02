// Measurements on the atoms picked with Ctrl and a left click: the distance
// of two, the angle of three, the dihedral of four, kept up to date while
// the run moves them. Distances are minimum images on the periodic axes,
// the rule the pair lists use.
#pragma once

#include <cstdio>

namespace zc {

inline constexpr int MEASUREMAX = 4; // atoms a measurement takes at most

// The atoms picked for measuring, in the order picked.
struct Selection {
  int atoms[MEASUREMAX] = {};
  int n = 0;
};

extern Selection sel;

// After an inspection: atom a joins the selection (or leaves it, when it was
// in it; a fifth starts a new one); a < 0 (empty space) clears it. Prints the
// selection's line on stderr when it changed.
void measurepick(int a);

// True while atoms are selected.
bool measuring();

// The layer's line on the selection, from this frame's positions.
void measureline(char* out, int size);

// Before the layer's drawing, with the picture's matrices: where the marks go.
void placemarks();
// Inside the layer's drawing: the selected atoms marked and numbered, and the
// measurement's line below the top rows (top: pixels the status line takes).
void drawmeasure(int w, float top, char* line, int size);

} // namespace zc
