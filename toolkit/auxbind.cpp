// The window request, the key and mouse bindings and their dispatch, shared by both toolkit forms.
#include "auxbind.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

namespace auxbind {

const char* progname = "aux";
AUXRESHAPEPROC reshape = nullptr;
AUXIDLEPROC idle = nullptr;
bool took = false;
unsigned int displaymode = AUX_RGB | AUX_SINGLE;
int winx = 0, winy = 0, winw = 300, winh = 300;
int areaw = 300, areah = 300;
int modifiers = 0;

namespace {

struct KeyBinding {
  int key;
  AUXKEYPROC handler;
};

struct MouseBinding {
  int button;
  int event;
  AUXMOUSEPROC handler;
};

KeyBinding keys[AUX_MAXBINDINGS];
int nkeys = 0;
MouseBinding mice[AUX_MAXBINDINGS];
int nmice = 0;
AUXWHEELPROC wheel = nullptr;
AUXEXITPROC atend = nullptr;

#ifndef _WIN32
// Registered last, so it runs before the exit handlers of GL and the toolkit.
void at_exit() {
  // Too late to change the status that exit was given, so a reported loss ends the process here
  // with 255. _Exit skips the remaining exit handlers and may leave stdio buffers unwritten, hence
  // the flush before it.
  if (run_exit()) return;
  std::fflush(nullptr);
  std::_Exit(255);
}
#endif

} // namespace

bool run_exit() {
  const AUXEXITPROC f = atend;
  // Cleared before the call, so a second run finds no handler and counts as success.
  atend = nullptr;
  return !f || f();
}

bool delivered_char(unsigned int c) {
  const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return alnum || c == AUX_SPACE || c == AUX_RETURN || c == AUX_ESCAPE;
}

void run_key(int code) {
  // std::exit still runs at_exit where that is registered; a handler bound to AUX_ESCAPE is never
  // reached.
  if (code == AUX_ESCAPE) std::exit(0);
  for (int k = 0; k < nkeys; ++k) {
    if (keys[k].key == code) {
      // Set only on a match, so an unbound key causes no redraw.
      took = true;
      keys[k].handler();
    }
  }
}

void run_mouse(int button, int event, int x, int y) {
  // One record on the stack serves all handlers: a change made by one is seen by the next, and the
  // pointer dies with this call.
  AUX_EVENTREC rec;
  rec.event = event;
  rec.data[AUX_WINDOWX] = x;
  rec.data[AUX_WINDOWY] = y;
  rec.data[2] = 0;
  rec.data[AUX_MOUSESTATUS] = button;
  for (int k = 0; k < nmice; ++k) {
    if (mice[k].button == button && mice[k].event == event) {
      took = true;
      mice[k].handler(&rec);
    }
  }
}

void run_wheel(int notches) {
  // A high-resolution wheel may send 40 of a notch's 120 units, which Win32 rounds to 0 notches:
  // no draw then.
  if (!wheel || notches == 0) return;
  took = true;
  wheel(notches);
}

void deliver_reshape(int width, int height) {
  took = true;
  // Stored before the handler runs, so text measured or drawn there already gets the font set for
  // the new size.
  areaw = width;
  areah = height;
  if (reshape)
    reshape(width, height);
  else
    glViewport(0, 0, width, height);
}

} // namespace auxbind

using namespace auxbind;

void auxKeyFunc(int key, AUXKEYPROC handler) {
  if (nkeys >= AUX_MAXBINDINGS) {
    std::fprintf(stderr, "%s: no room for key binding %d beyond %d bindings.\n", progname, key,
                 AUX_MAXBINDINGS);
    return;
  }
  // Appends and never replaces: binding 'a' twice takes two of the 200 entries.
  keys[nkeys++] = KeyBinding{key, handler};
}

void auxMouseFunc(int button, int event, AUXMOUSEPROC handler) {
  if (nmice >= AUX_MAXBINDINGS) {
    std::fprintf(stderr, "%s: no room for mouse binding %d/%d beyond %d bindings.\n", progname,
                 button, event, AUX_MAXBINDINGS);
    return;
  }
  mice[nmice++] = MouseBinding{button, event, handler};
}

void auxInitDisplayMode(unsigned int mode) { displaymode = mode; }

void auxInitPosition(int x, int y, int width, int height) {
  winx = x;
  winy = y;
  winw = width;
  winh = height;
  areaw = width;
  areah = height;
}

void auxReshapeFunc(AUXRESHAPEPROC handler) { reshape = handler; }

void auxIdleFunc(AUXIDLEPROC handler) { idle = handler; }

void auxWheelFunc(AUXWHEELPROC handler) { wheel = handler; }

int auxGetModifiers(void) { return modifiers; }

void auxExitFunc(AUXEXITPROC handler) {
#ifndef _WIN32
  static bool registered = false;
  // Exit handlers run in reverse order of registration, so the first call fixes the place; later
  // calls only swap the handler.
  if (!registered) std::atexit(at_exit);
  registered = true;
#endif
  atend = handler;
}
