// The X display, asked for before start-up prints anything: without one the
// program's only output is the line that says so.
#pragma once

namespace zc {

// Ends the program with "<name>: cannot open the X display "<DISPLAY>"." and
// status -1 when no display can be opened; name is the window title's last
// path component, as the toolkit names the program. The connection stays open until
// the toolkit has its own: a server whose last client leaves resets itself
// and refuses connections meanwhile.
void requiredisplay(const char* title);

} // namespace zc
