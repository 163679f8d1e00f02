// The kernel as a C library for the Python package: the same computation the
// KIM model does, on neighbour lists handed over as offsets and indices
// (particle i's neighbours in list l are idx[l][off[l][i] .. off[l][i+1])).
#include <algorithm>
#include <new>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "celllist.h"
#include "images.h"
#include "kernel.h"

#define ZC_API extern "C" __attribute__((visibility("default")))

namespace {

const zc::kim::Params& params() {
  static const zc::kim::Params p = zc::kim::makeparams();
  return p;
}

// Pairs within a hair of a cutoff still reach the kernel, which decides.
constexpr double kListMargin = 1e-6; // A

int report(int n, const zc::kim::Status& st, char* message, int messageSize) {
  if (st.fault == zc::kim::Fault::none) return 0;
  if (message && messageSize > 0)
    std::snprintf(message, static_cast<std::size_t>(messageSize), "%s",
                  n < 0 ? "negative particle count" : zc::kim::describe(st).c_str());
  return 1;
}

struct Work {
  zc::kim::Lists lists[zc::kim::kNumLists];
  zc::kim::Images images;
  std::vector<int> species, contrib;
  std::vector<double> f, pv, pe;
  zc::kim::Scratch scratch;
};

int outofmemory(char* message, int messageSize) {
  if (message && messageSize > 0) std::snprintf(message, static_cast<std::size_t>(messageSize), "out of memory");
  return 1;
}

void fold(double* out, const std::vector<double>& all, const int* owner, int total, int n, int width) {
  if (!out) return;
  for (int a = 0; a < n * width; ++a) out[a] = 0.0;
  for (int t = 0; t < total; ++t)
    for (int c = 0; c < width; ++c)
      out[width * owner[t] + c] += all[static_cast<std::size_t>(width) * t + c];
}

} // namespace

// Bumped whenever a signature below changes.
ZC_API int zc_kernel_abi() { return 3; }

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
    try {
      st = zc::kim::compute(params(), n, species, contributing, x, neigh, o, scratch);
    } catch (const std::bad_alloc&) {
      return outofmemory(message, messageSize);
    }
  return report(n, st, message, messageSize);
}

namespace {

int refuse(const std::string& why, char* message, int messageSize) {
  if (message && messageSize > 0) std::snprintf(message, static_cast<std::size_t>(messageSize), "%s", why.c_str());
  return 1;
}

int computecell(int n, const int* species, const double* x, const double* cell, const int* pbc,
                double* energy, double* forces, double* particleEnergy, double* virial,
                double* particleVirial, double* volume, char* message, int messageSize) {
  if (n < 0 || n > zc::kim::kMaxParticles)
    return refuse("the number of atoms, " + std::to_string(n) + ", is outside 0 .. " +
                      std::to_string(zc::kim::kMaxParticles),
                  message, messageSize);
  if (n > 0 && (!species || !x)) return refuse("no species or positions", message, messageSize);
  if (!cell || !pbc) return refuse("no cell", message, messageSize);
  bool present[zc::kim::kNumSpecies] = {};
  for (int a = 0; a < n; ++a) {
    if (species[a] < 0 || species[a] >= zc::kim::kNumSpecies)
      return report(n, zc::kim::Status{zc::kim::Fault::species, a}, message, messageSize);
    present[species[a]] = true;
  }
  // The Lennard-Jones terms act between the two carbon bodies and on copper.
  const bool withLj = present[zc::kim::kCopper] || (present[zc::kim::kCarbon1] && present[zc::kim::kCarbon2]);
  if (volume) *volume = zc::kim::cellvolume(cell);
  // Kept from call to call (a thread's own), so that a run reuses its memory.
  thread_local Work w;
  std::string why;
  // Without them an energy reaches two bond cutoffs only: fewer images.
  const double reach = withLj ? params().influence : 2.0 * params().cutoffs[0];
  if (!zc::kim::makeimages(n, x, cell, pbc, reach + kListMargin, w.images, why))
    return refuse(why, message, messageSize);
  const int total = w.images.total;
  const int* owner = w.images.owner.data();
  const double* xs = w.images.x.data();
  const std::size_t all = static_cast<std::size_t>(total);
  w.species.resize(all);
  for (int t = 0; t < total; ++t) w.species[t] = species[owner[t]];
  zc::kim::Lists* lists = w.lists;
  for (int l = 0; l < zc::kim::kNumLists; ++l) {
    const double cut = params().cutoffs[l] + kListMargin;
    const int crowded = zc::kim::celllists(total, xs, l == 0 ? total : (withLj ? n : 0), cut, lists[l]);
    if (crowded >= 0) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "atom %d has more than %d neighbours within %.2f A: its images or the atoms are too close together",
                    owner[crowded], zc::kim::kMaxNeighbours, cut);
      return refuse(line, message, messageSize);
    }
  }
  std::vector<int>& contrib = w.contrib;
  contrib.assign(all, 0);
  std::fill(contrib.begin(), contrib.begin() + n, 1);
  std::vector<double>&f = w.f, &pv = w.pv, &pe = w.pe;
  f.resize(forces ? 3 * all : 0);
  pv.resize(particleVirial ? 6 * all : 0);
  pe.resize(particleEnergy ? all : 0);
  auto neigh = [&](int list, int i, int& count, const int*& nb) {
    if (list < 0 || list >= zc::kim::kNumLists || i < 0 || i >= total) return 1;
    count = lists[list].off[i + 1] - lists[list].off[i];
    nb = lists[list].idx.data() + lists[list].off[i];
    return 0;
  };
  zc::kim::Outputs o;
  o.energy = energy;
  o.forces = forces ? f.data() : nullptr;
  o.particleEnergy = particleEnergy ? pe.data() : nullptr;
  o.virial = virial;
  o.particleVirial = particleVirial ? pv.data() : nullptr;
  const zc::kim::Status st = zc::kim::compute(params(), total, w.species.data(), contrib.data(), xs, neigh, o, w.scratch);
  if (st.fault != zc::kim::Fault::none) return report(n, st, message, messageSize);
  // From zero, each particle in turn: the order a sum over the images by
  // owner has always had.
  fold(forces, f, owner, total, n, 3);
  fold(particleVirial, pv, owner, total, n, 6);
  if (particleEnergy)
    for (int a = 0; a < n; ++a) particleEnergy[a] = pe[static_cast<std::size_t>(a)];
  return 0;
}

} // namespace

// The same computation on n atoms with species codes and positions (3 per
// atom), in a cell of three vectors (9 numbers, row by row) periodic along
// the axes whose pbc flag (3) is nonzero: the atoms wrapped into the cell
// along those axes and their periodic images made here, then the neighbour
// lists (list 1 only where Lennard-Jones terms act). The images' forces and
// virials are added to their atoms' in particle order; per-atom results have
// n rows. volume gets |det| of the cell.
ZC_API int zc_kernel_compute_cell(int n, const int* species, const double* x, const double* cell,
                                  const int* pbc, double* energy, double* forces, double* particleEnergy,
                                  double* virial, double* particleVirial, double* volume, char* message,
                                  int messageSize) {
  try {
    return computecell(n, species, x, cell, pbc, energy, forces, particleEnergy, virial, particleVirial,
                       volume, message, messageSize);
  } catch (const std::bad_alloc&) {
    return outofmemory(message, messageSize);
  }
}
