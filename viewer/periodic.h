// Periodic cells as they are: a bond that crosses a periodic face is drawn by
// its minimum image, as two halves that end on the face; the neighbouring
// periodic images can be shown, faded; with the legend on, the cell itself is
// drawn around the atoms.
#pragma once

namespace zc {

struct PeriodicView {
  bool images = false; // the neighbouring images on
};

extern PeriodicView pv;

// Key: the neighbouring periodic images on and off.
void ImagesToggle();

// The bond from atom i to atom j: false when the plain line between the two
// is its minimum image; otherwise true, with a and b (x1 y1 z1 x2 y2 z2, in
// drawing units) the half from i and the half from j, each to the face.
bool bondhalves(int i, int j, double* a, double* b);

// After the atoms and bonds of a frame: the images when on, and the cell
// while the legend is on. Restores the GL state it touches.
void drawperiodic();

// The legend's line on the cell: its periodic axes.
void cellcaption(char* out, int size);

} // namespace zc
