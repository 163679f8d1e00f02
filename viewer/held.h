// Marks on the atoms the right button holds (dragged, or tethered by the
// spring), for colourings in which their highlight would hide their colour.
#pragma once

namespace zc {

// True while the marks are asked for and an atom is held.
bool holding();

// Before the layer's drawing, with the picture's matrices: where the marks go.
void placeheld();
// Inside the layer's drawing.
void drawheld();

} // namespace zc
