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

#include "glrecord.h"
#include "material.h"

namespace gltest {

namespace {

pid_t xvfb = -1;
int window = 0;

// The server picks a free display number itself and dies with this process.
bool start_xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t parent = getpid();
  xvfb = fork();
  if (xvfb < 0) return false;
  if (xvfb == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    close(fds[0]);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    const std::string fd = std::to_string(fds[1]);
    execl(ZC_XVFB, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x640x24", "-nolisten",
          "tcp", "+extension", "GLX", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (number.empty() || number.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    char c;
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0 || read(fds[0], &c, 1) != 1) {
      close(fds[0]);
      return false;
    }
    number += c;
  }
  close(fds[0]);
  number.pop_back();
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

void stop_xvfb() {
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    xvfb = -1;
  }
}

} // namespace

bool open_context() {
  if (!start_xvfb()) {
    std::fprintf(stderr, "Xvfb did not report a display\n");
    stop_xvfb();
    return false;
  }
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
    stop_xvfb();
    return false;
  }
  gltrace::forward = true;
  return true;
}

void close_context() {
  gltrace::forward = false;
  if (window > 0) {
    glutDestroyWindow(window);
    glutExit();
  }
  window = 0;
  stop_xvfb();
}

void startup_state() {
  zc::SetLight_MaterialParameter();
  zc::SetLightModel();
  zc::SetLight();
  zc::SetMaterial();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);
  glPolygonMode(GL_FRONT, GL_FILL);
  glShadeModel(GL_SMOOTH);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glColorMaterial(GL_FRONT, GL_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
}

} // namespace gltest
