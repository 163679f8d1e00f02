// A private Xvfb for the tests, on a display it picks itself.
#include "xvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace zctest {

namespace {
// Forks an X server and learns its display number through a pipe. start_xvfb keeps the child's pid
// in server, waits up to 20 seconds for the number and exports it as DISPLAY; stop_xvfb terminates
// and reaps that child. Only one pid is remembered, so stop one server before starting the next.
pid_t server = -1;
}

std::string start_xvfb(const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  const pid_t parent = getpid();
  server = fork();
  if (server < 0) return "";
  if (server == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come, so the child checks
    // for itself.
    if (getppid() != parent) _exit(1);
    close(fds[0]);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: a server whose last client leaves would otherwise reset and
    // refuse connections for a moment.
    execl(ZC_XVFB, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
          "-noreset", "+extension", "GLX", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end closed, a child that exits early gives end of file instead of a
  // full timeout.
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
      stop_xvfb();
      return "";
    }
    number += c;
  }
  close(fds[0]);
  number.pop_back();
  const std::string display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  return display;
}

void stop_xvfb() {
  if (server > 0) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    server = -1;
  }
}

} // namespace zctest
