// Camera conveniences: the mouse wheel zooms as l and k do, and one key
// brings every shown atom back into the window.
#pragma once

namespace zc {

// Wheel notches: positive away from the user (zoom in), negative towards.
void WheelZoom(int notches);
// Key: centres the orthographic view volume on the shown atoms and zooms so
// that they fill it, whatever the rotation.
void FitView();

} // namespace zc
