// The window request, the bindings and their dispatch, shared by the freeglut
// and the Win32 forms of the toolkit; each form decodes its own events into
// these calls.
#pragma once

#include "auxkit.h"

namespace auxbind {

// The program's name for the toolkit's messages.
extern const char* progname;
extern AUXRESHAPEPROC reshape;
extern AUXIDLEPROC idle;
// Set when a handler took an event during one pass of the main loop.
extern bool took;
// The window asked for by auxInitDisplayMode and auxInitPosition.
extern unsigned int displaymode;
extern int winx, winy, winw, winh;
// The drawing area's size as last reshaped (the size asked for until then).
extern int areaw, areah;
// Modifiers at the event being handled (AUX_SHIFT, AUX_CTRL).
extern int modifiers;

// Letters, digits, space, Return and Escape are delivered; the rest is dropped.
bool delivered_char(unsigned int c);
// Escape ends the program at once; otherwise every handler bound to the code runs, in order.
void run_key(int code);
// Every handler bound to the button and event runs, in order.
void run_mouse(int button, int event, int x, int y);
// Hands wheel notches to the wheel handler, if one is bound.
void run_wheel(int notches);
// Runs the exit handler, once; false when it reports a loss.
bool run_exit();
// Hands the drawing-area size to the reshape handler (or sets the viewport without one).
void deliver_reshape(int width, int height);

} // namespace auxbind
