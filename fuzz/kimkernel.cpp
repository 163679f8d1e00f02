// libFuzzer target for the KIM model's kernel: any bytes become a small
// configuration (species codes, contributing flags, coordinates on a coarse
// grid where particles meet and crowd, or raw doubles), neighbour lists with
// a skin, and a choice of requested results. The kernel either refuses it or
// returns results that are all finite numbers; anything else traps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel.h"

namespace {

constexpr int kMaxParticles = 32;
constexpr double kGrid = 0.25; // A, grid step of the coarse coordinates

struct Bytes {
  const uint8_t* p;
  size_t left;
  uint8_t byte() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  double raw() {
    uint8_t b[8];
    for (uint8_t& c : b) c = byte();
    double v;
    std::memcpy(&v, b, sizeof v);
    return v;
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const zc::kim::Params params = zc::kim::makeparams();
  Bytes in{data, size};
  const int n = in.byte() % (kMaxParticles + 1);
  const uint8_t mode = in.byte();
  const bool raw = mode & 1;
  const double skin = (in.byte() % 9) * 0.25;
  const int failing = (mode & 2) ? in.byte() % (n + 1) : -1; // this particle's list fails

  std::vector<int> spe(n + 1), contrib(n + 1);
  std::vector<double> x(3 * n + 3);
  for (int a = 0; a < n; ++a) {
    const uint8_t s = in.byte();
    // Mostly the three species, sometimes a code the model does not know.
    spe[a] = (s & 0x3f) == 0x3f ? static_cast<int8_t>(s) : (s & 3) % 3;
    contrib[a] = (s >> 6) != 0;
    for (int c = 0; c < 3; ++c)
      x[3 * a + c] = raw ? in.raw() : static_cast<int8_t>(in.byte()) * kGrid;
  }

  std::vector<std::vector<int>> lists[zc::kim::kNumLists];
  for (int l = 0; l < zc::kim::kNumLists; ++l) {
    lists[l].assign(n, {});
    const double rc = params.cutoffs[l] + skin;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (i == j) continue;
        double r2 = 0.0;
        for (int c = 0; c < 3; ++c) r2 += (x[3 * j + c] - x[3 * i + c]) * (x[3 * j + c] - x[3 * i + c]);
        if (!(r2 > rc * rc)) lists[l][i].push_back(j);
      }
  }
  auto neigh = [&](int list, int i, int& count, const int*& nb) {
    if (i == failing || list < 0 || list >= zc::kim::kNumLists) return 1;
    count = static_cast<int>(lists[list][i].size());
    nb = lists[list][i].data();
    return 0;
  };

  double energy = 0.0, virial[6];
  std::vector<double> forces(3 * n + 3), pe(n + 1), pv(6 * n + 6);
  const uint8_t want = in.byte();
  zc::kim::Outputs o;
  if (want & 1) o.energy = &energy;
  if (want & 2) o.forces = forces.data();
  if (want & 4) o.particleEnergy = pe.data();
  if (want & 8) o.virial = virial;
  if (want & 16) o.particleVirial = pv.data();

  zc::kim::Scratch scratch;
  const zc::kim::Status st =
      zc::kim::compute(params, n, spe.data(), contrib.data(), x.data(), neigh, o, scratch);
  if (st.fault != zc::kim::Fault::none) return 0;
  auto finite = [](const double* v, int count) {
    if (!v) return true;
    for (int a = 0; a < count; ++a)
      if (!std::isfinite(v[a])) return false;
    return true;
  };
  if (!finite(o.energy, 1) || !finite(o.forces, 3 * n) || !finite(o.particleEnergy, n) ||
      !finite(o.virial, 6) || !finite(o.particleVirial, 6 * n))
    __builtin_trap();
  return 0;
}
