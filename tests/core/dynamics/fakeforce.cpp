// A prescribed force field and a counting list builder in place of the potential.
#include "fakeforce.h"

#include "core.h"
#include "listmove.h"

namespace fake {
double gx, gy, gz, k;
int inter_calls;
std::vector<int> rebuilds;

void reset() {
  gx = gy = gz = k = 0.0;
  inter_calls = 0;
  rebuilds.clear();
}
} // namespace fake

namespace zc {

void inter() {
  State& s = sim;
  for (int i = 0; i < s.Nmole; ++i) {
    s.Fx[i] = fake::gx - fake::k * s.X[i];
    s.Fy[i] = fake::gy - fake::k * s.Y[i];
    s.Fz[i] = fake::gz - fake::k * s.Z[i];
    s.Epi[i] = 0.0;
  }
  s.Ep = 0.0;
  s.Km = 0;
  ++fake::inter_calls;
  boundc();
}

void bkeep() {
  sim.Kkm = sim.Kkljm = 0;
  fake::rebuilds.push_back(sim.Ns);
  listmark();
}

} // namespace zc
