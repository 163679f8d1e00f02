// A client under a test's control, for runs against a real engine:
//   imd_pull HOST PORT NATOMS ATOM FX FY FZ FRAMES
// Connects, asks for a frame every 10 steps, puts the force (eV/A, the force
// to act: it is scaled for the protocol version) on atom ATOM (0-based) for
// FRAMES frames, then an explicit zero and no forces, and stays until the
// engine ends the run. Prints one line a stage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "imdclient.h"

namespace {

constexpr int kTrate = 10;
constexpr auto kBound = std::chrono::seconds(120);

// Waits for the engine's next frame; false when it ended or the bound passed.
bool nextframe(zc::ImdClient& c, zc::ImdFrame& f) {
  const auto end = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < end) {
    if (c.latest(f)) return true;
    if (c.state() != zc::ImdClient::State::Running) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: imd_pull HOST PORT NATOMS ATOM FX FY FZ FRAMES\n");
    return 2;
  }
  const int natoms = std::atoi(argv[3]), atom = std::atoi(argv[4]), frames = std::atoi(argv[8]);
  const double want[3] = {std::atof(argv[5]), std::atof(argv[6]), std::atof(argv[7])};
  zc::ImdClient c;
  // The engine may still be starting: it listens once its input is read.
  const auto end = std::chrono::steady_clock::now() + kBound;
  while (!c.open(argv[1], argv[2], natoms, 1000)) {
    if (std::chrono::steady_clock::now() > end) {
      std::fprintf(stderr, "%s\n", c.error().c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const double scale = zc::imd_force_scale(c.session().version, kTrate);
  std::printf("connected version %d scale %.17g\n", c.session().version, scale);
  std::fflush(stdout);
  zc::ImdFrame f;
  float force[3];
  for (int k = 0; k < 3; ++k) force[k] = static_cast<float>(want[k] * scale);
  if (!c.trate(kTrate) || !nextframe(c, f) || !c.send_forces(&atom, force, 1)) {
    std::fprintf(stderr, "%s\n", c.error().c_str());
    return 1;
  }
  for (int k = 0; k < frames; ++k)
    if (!nextframe(c, f)) {
      std::fprintf(stderr, "the engine ended while the force was on: %s\n", c.error().c_str());
      return 1;
    }
  const float zero[3] = {0, 0, 0};
  c.send_forces(&atom, zero, 1);
  c.send_forces(nullptr, nullptr, 0);
  std::printf("released\n");
  std::fflush(stdout);
  long n = 0;
  while (nextframe(c, f)) ++n;
  std::printf("ended after %ld more frames\n", n);
  return 0;
}
