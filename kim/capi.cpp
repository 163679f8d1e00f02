// The kernel as a C library for the Python package: the same computation the
// KIM model does, on neighbour lists handed over as offsets and indices
// (particle i's neighbours in list l are idx[l][off[l][i] .. off[l][i+1])).
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel.h"

#define ZC_API extern "C" __attribute__((visibility("default")))

namespace {

const zc::kim::Params& params() {
  static const zc::kim::Params p = zc::kim::makeparams();
  return p;
}

} // namespace

// Bumped whenever a signature below changes.
ZC_API int zc_kernel_abi() { return 1; }

ZC_API double zc_kernel_influence() { return params().influence; }

ZC_API double zc_kernel_cutoff(int list) {
  return list >= 0 && list < zc::kim::kNumLists ? params().cutoffs[list] : -1.0;
}

// Species codes 0 (first carbon body), 1 (second), 2 (copper). Any result
// pointer may be null. Returns 0, or 1 with the reason in message.
ZC_API int zc_kernel_compute(int n, const int* species, const int* contributing,
                             const double* x, const int* off0, const int* idx0,
                             const int* off1, const int* idx1, double* energy,
                             double* forces, double* particleEnergy, double* virial,
                             double* particleVirial, char* message, int messageSize) {
  const int* off[zc::kim::kNumLists] = {off0, off1};
  const int* idx[zc::kim::kNumLists] = {idx0, idx1};
  auto neigh = [&](int list, int i, int& count, const int*& nb) {
    if (list < 0 || list >= zc::kim::kNumLists || i < 0 || i >= n) return 1;
    count = off[list][i + 1] - off[list][i];
    nb = idx[list] + off[list][i];
    return 0;
  };
  zc::kim::Outputs o;
  o.energy = energy;
  o.forces = forces;
  o.particleEnergy = particleEnergy;
  o.virial = virial;
  o.particleVirial = particleVirial;
  zc::kim::Scratch scratch;
  zc::kim::Status st;
  if (n < 0)
    st = zc::kim::Status{zc::kim::Fault::neighbourList};
  else
    st = zc::kim::compute(params(), n, species, contributing, x, neigh, o, scratch);
  if (st.fault == zc::kim::Fault::none) return 0;
  if (message && messageSize > 0)
    std::snprintf(message, static_cast<std::size_t>(messageSize), "%s",
                  n < 0 ? "negative particle count" : zc::kim::describe(st).c_str());
  return 1;
}
