// Saves the window as a numbered uncompressed TIFF file in the working directory.
#pragma once

namespace zc {

// The name of the last image file, as "image001.tif".
extern char Imagename[256];

// Reads the 500 x 500 pixels at the lower-left corner of the current GL
// context's front buffer and writes them to the next free name image001.tif,
// image002.tif, ... (past image999.tif the number gains digits). Prints the
// name on stdout, or "Image file Write Error" on stderr. Returns 0 when an
// image was written, nonzero otherwise.
int Capture();

} // namespace zc
