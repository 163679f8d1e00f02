// A GL context on a private Xvfb, in the program's start-up state.
#include "glcontext.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "glrecord.h"
#include "viewer.h"
#include "xvfb.h"

namespace gltest {

namespace {

int window = 0;

} // namespace

bool open_context() {
  if (zctest::start_xvfb("640x640x24").empty()) {
    std::fprintf(stderr, "Xvfb did not report a display\n");
    return false;
  }
#ifdef __SANITIZE_ADDRESS__
  // The leak check stops every thread; now and then it faulted on one of
  // llvmpipe's rasteriser threads. Drawing in this thread gives the same
  // pixels.
  setenv("LP_NUM_THREADS", "0", 0);
#endif
  int argc = 1;
  char name[] = "graphics_tests";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(500, 500);
  window = glutCreateWindow("graphics_tests");
  if (window <= 0) {
    std::fprintf(stderr, "no GL window\n");
    zctest::stop_xvfb();
    return false;
  }
  gltrace::forward = true;
  return true;
}

void close_context() {
#ifdef __SANITIZE_ADDRESS__
  // Look for leaks while the GL driver is still loaded: what it has not freed
  // by the time it is unloaded would be reported as well, under no name.
  __lsan_do_leak_check();
#endif
  gltrace::forward = false;
  if (window > 0) {
    glutDestroyWindow(window);
    glutExit();
  }
  window = 0;
  zctest::stop_xvfb();
}

// The program's own start-up state.
void startup_state() { zc::glstate(); }

bool ContextSuite::context = false;

void test_view() {
  startup_state();
  glViewport(0, 0, 500, 500);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-20, 20, -20, 20, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void read_back_buffer(std::vector<unsigned char>& colour, std::vector<unsigned>& depth) {
  glFinish();
  colour.resize(500 * 500 * 3);
  depth.resize(500 * 500);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 500, 500, GL_RGB, GL_UNSIGNED_BYTE, colour.data());
  glReadPixels(0, 0, 500, 500, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
}

} // namespace gltest
