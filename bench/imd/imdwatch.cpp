// The engine's frames as the viewer's client receives them, without drawing:
//   imd_watch HOST PORT NATOMS TRATE ATOM FORCE SETTLE
// Connects (the engine may still be starting), counts every frame, and after
// SETTLE frames (0: never) puts FORCE eV/A along x on atom ATOM (0-based, an
// atom at rest): how many frames later, and how long after the send, the atom
// is seen moving; TRATE is the fix's, for the force's scale. Stays until the engine ends the run, then prints what it counted.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "imdclient.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(300);

double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: imd_watch HOST PORT NATOMS TRATE ATOM FORCE SETTLE\n");
    return 2;
  }
  const int natoms = std::atoi(argv[3]), trate = std::atoi(argv[4]), atom = std::atoi(argv[5]);
  const int settle = std::atoi(argv[7]);
  const double want = std::atof(argv[6]);
  if (natoms < 1 || trate < 2 || atom < 0 || atom >= natoms || settle < 0) {
    std::fprintf(stderr, "imd_watch: NATOMS, TRATE (2 or more), ATOM or SETTLE out of range\n");
    return 2;
  }
  zc::ImdClient c;
  const auto end = Clock::now() + kBound;
  while (!c.open(argv[1], argv[2], natoms, 1000)) {
    if (Clock::now() > end) {
      std::fprintf(stderr, "%s\n", c.error().c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("connected version %d, %d atoms\n", c.session().version, natoms);
  std::fflush(stdout);
  zc::ImdFrame f;
  long taken = 0, sentat = -1, movedat = -1;
  double x0 = 0, latency = -1;
  Clock::time_point first{}, last{}, sent{};
  while (Clock::now() < end) {
    if (!c.latest(f)) {
      if (c.state() != zc::ImdClient::State::Running) break;
      // Frames are kept by the client's own thread; this only looks.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    const auto now = Clock::now();
    if (taken == 0) first = now;
    last = now;
    ++taken;
    const double x = f.x[3 * atom];
    if (sentat < 0 && settle > 0 && taken >= settle) {
      const float force[3] = {
          static_cast<float>(want * zc::imd_force_scale(c.session().version, trate)), 0, 0};
      if (!c.send_forces(&atom, force, 1)) break;
      sent = Clock::now();
      sentat = c.frames();
      x0 = x;
    } else if (sentat >= 0 && movedat < 0 && std::fabs(x - x0) > 1e-5 * (1 + std::fabs(x0))) {
      movedat = c.frames();
      latency = ms(sent, now);
    }
  }
  const long got = c.frames();
  std::printf("frames received %ld (looked at %ld) over %.3f s\n", got, taken, ms(first, last) / 1e3);
  if (movedat >= 0)
    std::printf("pull seen %ld frames after the frame it was sent on, %.1f ms after it was sent\n",
                movedat - sentat, latency);
  else if (settle > 0)
    std::printf("pull not seen\n");
  return 0;
}
