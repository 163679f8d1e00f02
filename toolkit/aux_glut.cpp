// The AUX-style layer over freeglut. freeglut's own main loop draws on every
// redisplay request; the viewer needs the AUX rule instead (idle handler,
// every waiting event, then at most one draw), so the loop is built here from
// glutMainLoopEvent.
#include "auxbind.h"
#include "auxkit.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace auxbind;

int mousex = 0, mousey = 0;

const char* basename_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// freeglut calls this instead of printing and exiting with status 1; it must
// not return into freeglut.
void on_glut_error(const char* fmt, va_list ap) {
  std::fprintf(stderr, "%s: cannot open an OpenGL window: ", progname);
  std::vfprintf(stderr, fmt, ap);
  std::fputc('\n', stderr);
  std::exit(-1);
}

void on_display() { took = true; }

void on_reshape(int w, int h) { deliver_reshape(w, h); }

void on_keyboard(unsigned char c, int x, int y) {
  mousex = x;
  mousey = y;
  if (delivered_char(c)) run_key(c);
}

void on_special(int key, int x, int y) {
  mousex = x;
  mousey = y;
  switch (key) {
  case GLUT_KEY_LEFT: run_key(AUX_LEFT); break;
  case GLUT_KEY_UP: run_key(AUX_UP); break;
  case GLUT_KEY_RIGHT: run_key(AUX_RIGHT); break;
  case GLUT_KEY_DOWN: run_key(AUX_DOWN); break;
  default: break;
  }
}

void on_mouse(int glutbutton, int state, int x, int y) {
  mousex = x;
  mousey = y;
  const int m = glutGetModifiers();
  modifiers = ((m & GLUT_ACTIVE_SHIFT) ? AUX_SHIFT : 0) | ((m & GLUT_ACTIVE_CTRL) ? AUX_CTRL : 0);
  int button;
  switch (glutbutton) {
  case GLUT_LEFT_BUTTON: button = AUX_LEFTBUTTON; break;
  case GLUT_RIGHT_BUTTON: button = AUX_RIGHTBUTTON; break;
  case GLUT_MIDDLE_BUTTON: button = AUX_MIDDLEBUTTON; break;
  // Without a wheel callback freeglut reports the wheel as buttons 3 (away) and 4.
  case 3:
  case 4:
    if (state == GLUT_DOWN) run_wheel(glutbutton == 3 ? 1 : -1);
    return;
  default: return; // extra buttons
  }
  run_mouse(button, state == GLUT_DOWN ? AUX_MOUSEDOWN : AUX_MOUSEUP, x, y);
}

void on_motion(int x, int y) {
  mousex = x;
  mousey = y;
}

// freeglut destroys the window on the way out of exit and calls this again;
// the exit from here then goes on with the status that the first was given
// (a fatal input error's -1), not 0.
bool leaving = false;
int leavestatus = 0;
void on_leave(int status, void*) {
  leaving = true;
  leavestatus = status;
#if defined(__SANITIZE_ADDRESS__)
  // freeglut's teardown, after this, unloads Mesa's driver: its lasting
  // allocations could then no longer be named, nor so excused.
  __lsan_do_leak_check();
#endif
}
void on_close() { std::exit(leaving ? leavestatus : 0); }

// auxWake's counter, made on first use by whichever thread comes first.
int wakefd() {
  static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

// Without an idle handler the loop waits for the X connection instead of
// spinning. A wake-up is taken only once the wait has seen it, so one given
// while the caller was still looking is not lost.
void wait_for_events(int ms = 100) {
  Display* d = glXGetCurrentDisplay();
  if (!d || XPending(d)) return;
  pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {wakefd(), POLLIN, 0}};
  if (poll(p, 2, ms) > 0 && (p[1].revents & POLLIN)) {
    std::uint64_t n;
    if (read(p[1].fd, &n, sizeof n) < 0) return; // nothing left to take
  }
}

} // namespace

int auxInitWindow(const char* title) {
  progname = basename_of(title);
  // glutInit aborts with its own message when there is no display. The probe
  // stays connected until freeglut is: an X server whose last client leaves
  // resets itself and refuses connections meanwhile.
  Display* probe = XOpenDisplay(nullptr);
  if (!probe) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: cannot open the X display \"%s\".\n", progname, name ? name : "");
    std::exit(-1);
  }

  glutInitErrorFunc(on_glut_error);
  int argc = 1;
  char* argv[2] = {const_cast<char*>(title), nullptr};
  glutInit(&argc, argv);
  on_exit(on_leave, nullptr);
  XCloseDisplay(probe);
  unsigned int mode = GLUT_RGBA;
  mode |= (displaymode & AUX_DOUBLE) ? GLUT_DOUBLE : GLUT_SINGLE;
  if (displaymode & AUX_DEPTH) mode |= GLUT_DEPTH;
  glutInitDisplayMode(mode);
  glutInitWindowPosition(winx, winy);
  glutInitWindowSize(winw, winh);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutCreateWindow(title);
  if (!glGetString(GL_VERSION)) {
    std::fprintf(stderr, "%s: cannot open an OpenGL window: no current OpenGL context.\n", progname);
    std::exit(-1);
  }

  glutDisplayFunc(on_display);
  glutReshapeFunc(on_reshape);
  glutKeyboardFunc(on_keyboard);
  glutSpecialFunc(on_special);
  glutMouseFunc(on_mouse);
  glutMotionFunc(on_motion);
  glutPassiveMotionFunc(on_motion);
  glutCloseFunc(on_close);
  return 1;
}

void auxMainLoop(AUXMAINPROC draw) {
  for (;;) {
    if (idle) idle();
    took = false;
    glutMainLoopEvent();
    if (took && draw) draw();
    if (!idle) wait_for_events();
  }
}

void auxWaitEvent(int ms) { wait_for_events(ms); }

void auxWake(void) {
  const std::uint64_t one = 1;
  // A write refused (the counter full) leaves a wake-up pending all the same.
  if (wakefd() >= 0 && write(wakefd(), &one, sizeof one) < 0) return;
}

void auxSwapBuffers(void) { glutSwapBuffers(); }

void auxGetMouseLoc(int* x, int* y) {
  *x = mousex;
  *y = mousey;
}
