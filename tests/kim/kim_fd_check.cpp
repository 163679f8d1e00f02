// Drives the KIM model zarncarbon_C_Cu through the KIM API as a simulator
// does, on a random cluster of all three species: forces against central
// differences of the energy, the virial against -sum f r, the per-particle
// sums, and a split into two sets of contributing particles (the domain
// decomposition LAMMPS relies on). Prints the figures; status 1 on failure.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "KIM_SimulatorHeaders.hpp"

namespace {

constexpr const char* kModel = "zarncarbon_C_Cu";
constexpr int kAtoms = 48;
constexpr double kBox = 9.0;        // A
constexpr double kClosest = 1.25;   // A, between carbon atoms of one body
constexpr double kApart = 2.6;      // A, between other pairs
constexpr double kHardCut = 8.530355226; // the carbon Lennard-Jones term's cut

// nb[l][i] holds the indices of the neighbours of particle i within the model's cutoff number l
// plus the skin. The lists are full: a pair shows up under both of its particles.
struct Lists {
  std::vector<std::vector<int>> nb[2];
};

// Called by the model during Compute. It hands out a pointer into the stored list instead of a
// copy, so the lists must not change until Compute returns. By KIM's convention a true (nonzero)
// return reports an error, which is what a wrong list number gives.
int get_neigh(void* data, int nlists, double const*, int list, int i, int* n,
              int const** nbrs) {
  auto* l = static_cast<Lists*>(data);
  if (nlists != 2 || list < 0 || list > 1) return true;
  *n = static_cast<int>(l->nb[list][i].size());
  *nbrs = l->nb[list][i].data();
  return false;
}

// Filled in by the model through registered pointers. The virials v and pv are ordered xx, yy, zz,
// yz, xz, xy, with six values per particle in pv; f has three per particle. Copying a Result
// copies its vectors, so a copy keeps its figures through later computes.
struct Result {
  double e = 0.0, v[6] = {0, 0, 0, 0, 0, 0};
  std::vector<double> f, pe, pv;
};

// The KIM arguments keep the addresses of n, r.e and r.v, of lists and of the vectors' storage.
// Once main has registered them, this object must stay where it is and those vectors must not be
// resized; changing their elements in place is how new input reaches the model.
struct Sim {
  KIM::Model* model = nullptr;
  KIM::ComputeArguments* args = nullptr;
  int n = kAtoms;
  std::vector<int> spe, contrib;
  std::vector<double> x;
  Lists lists;
  const double* cutoffs = nullptr;
  Result r;

  void build_lists() {
    for (int l = 0; l < 2; ++l) {
      lists.nb[l].assign(n, {});
      // A skin, as simulators have: the model must check distances itself.
      const double rc = cutoffs[l] + 0.7;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          if (i == j) continue;
          double r2 = 0.0;
          for (int c = 0; c < 3; ++c) r2 += (x[3 * j + c] - x[3 * i + c]) * (x[3 * j + c] - x[3 * i + c]);
          if (r2 <= rc * rc) lists.nb[l][i].push_back(j);
        }
    }
  }

  // The lists are rebuilt each time because callers move atoms between calls. KIM returns nonzero
  // on error, so true here means success.
  bool compute() {
    build_lists();
    return model->Compute(args) == 0;
  }
};

// The index a counts coordinates, not atoms: a = 3 * atom + axis. The old value is put back from a
// copy, since adding and subtracting dx could leave a rounding error. The whole of s.r is
// overwritten, not just the energy.
double energy_at(Sim& s, int a, double dx) {
  const double keep = s.x[a];
  s.x[a] = keep + dx;
  s.compute();
  s.x[a] = keep;
  return s.r.e;
}

} // namespace

int main() {
  Sim s;
  int accepted = 0;
  if (KIM::Model::Create(KIM::NUMBERING::zeroBased, KIM::LENGTH_UNIT::A, KIM::ENERGY_UNIT::eV,
                         KIM::CHARGE_UNIT::e, KIM::TEMPERATURE_UNIT::K, KIM::TIME_UNIT::ps,
                         kModel, &accepted, &s.model) ||
      !accepted) {
    std::fprintf(stderr, "cannot create the KIM model %s in A and eV\n", kModel);
    return 1;
  }
  int codes[3];
  const KIM::SpeciesName names[3] = {KIM::SPECIES_NAME::C, KIM::SPECIES_NAME::user01,
                                     KIM::SPECIES_NAME::Cu};
  for (int k = 0; k < 3; ++k) {
    int ok = 0;
    if (s.model->GetSpeciesSupportAndCode(names[k], &ok, &codes[k]) || !ok) {
      std::fprintf(stderr, "species %s not supported\n", names[k].ToString().c_str());
      return 1;
    }
  }
  int nlists = 0;
  const int* ghosts = nullptr;
  s.model->GetNeighborListPointers(&nlists, &s.cutoffs, &ghosts);
  // Lists and get_neigh have room for exactly two lists, one per cutoff.
  if (nlists != 2) {
    std::fprintf(stderr, "expected two neighbour lists, got %d\n", nlists);
    return 1;
  }

  // A random cluster: a layer of each carbon body, copper between and around;
  // no pair so close that its Lennard-Jones wall swamps the rest, none of the
  // carbon 1 - carbon 2 pairs near the hard cut.
  std::mt19937 rng(20261224);
  std::uniform_real_distribution<double> u(0.0, kBox);
  std::uniform_int_distribution<int> pick(0, 19);
  // A cluster with a pair too near the hard cut is thrown away whole and drawn again.
  for (;;) {
    s.x.clear();
    s.spe.clear();
    while (static_cast<int>(s.spe.size()) < s.n) {
      const int w = pick(rng);
      // Of the 20 equally likely draws, 12 give C, 5 user01 and 3 Cu: 60, 25 and 15 percent.
      const int sp = w < 12 ? codes[0] : w < 17 ? codes[1] : codes[2];
      double p[3] = {u(rng), u(rng), u(rng)};
      // C lies in z from 0 to 3.15 and user01 from 5.85 to 9, which leaves a gap of 2.7 A; copper
      // may be anywhere in the box.
      if (sp == codes[0]) p[2] *= 0.35;
      if (sp == codes[1]) p[2] = kBox - 0.35 * p[2];
      bool clash = false;
      for (std::size_t j = 0; j < s.spe.size() && !clash; ++j) {
        double r2 = 0.0;
        for (int c = 0; c < 3; ++c) r2 += (p[c] - s.x[3 * j + c]) * (p[c] - s.x[3 * j + c]);
        const double d = (sp == s.spe[j] && sp != codes[2]) ? kClosest : kApart;
        clash = r2 < d * d;
      }
      if (clash) continue;
      s.spe.push_back(sp);
      s.x.insert(s.x.end(), p, p + 3);
    }
    bool near_cut = false;
    for (int i = 0; i < s.n; ++i)
      for (int j = i + 1; j < s.n; ++j) {
        if (!((s.spe[i] == codes[0] && s.spe[j] == codes[1]) ||
              (s.spe[i] == codes[1] && s.spe[j] == codes[0])))
          continue;
        double r2 = 0.0;
        for (int c = 0; c < 3; ++c) r2 += (s.x[3 * j + c] - s.x[3 * i + c]) * (s.x[3 * j + c] - s.x[3 * i + c]);
        // The differences below move an atom by at most 2h = 2e-4 A, so a margin of 1e-2 A keeps
        // every such pair on its own side of the cut.
        near_cut = near_cut || std::fabs(std::sqrt(r2) - kHardCut) < 1e-2;
      }
    if (!near_cut) break;
  }
  // These arrays get their final size before their addresses are registered.
  s.contrib.assign(s.n, 1);
  s.r.f.assign(3 * s.n, 0.0);
  s.r.pe.assign(s.n, 0.0);
  s.r.pv.assign(6 * s.n, 0.0);

  if (s.model->ComputeArgumentsCreate(&s.args)) return 1;
  namespace A = KIM::COMPUTE_ARGUMENT_NAME;
  if (s.args->SetArgumentPointer(A::numberOfParticles, &s.n) ||
      s.args->SetArgumentPointer(A::particleSpeciesCodes, s.spe.data()) ||
      s.args->SetArgumentPointer(A::particleContributing, s.contrib.data()) ||
      s.args->SetArgumentPointer(A::coordinates, s.x.data()) ||
      s.args->SetArgumentPointer(A::partialEnergy, &s.r.e) ||
      s.args->SetArgumentPointer(A::partialForces, s.r.f.data()) ||
      s.args->SetArgumentPointer(A::partialParticleEnergy, s.r.pe.data()) ||
      s.args->SetArgumentPointer(A::partialVirial, s.r.v) ||
      s.args->SetArgumentPointer(A::partialParticleVirial, s.r.pv.data()) ||
      s.args->SetCallbackPointer(KIM::COMPUTE_CALLBACK_NAME::GetNeighborList,
                                 KIM::LANGUAGE_NAME::cpp,
                                 reinterpret_cast<KIM::Function*>(get_neigh), &s.lists)) {
    std::fprintf(stderr, "cannot set the compute arguments\n");
    return 1;
  }
  if (!s.compute()) return 1;
  // A copy is needed because each later compute writes over s.r.
  const Result full = s.r;

  // Forces against fourth-order central differences of the energy.
  const double h = 1e-4;
  double fmax = 0.0, dfmax = 0.0;
  for (int a = 0; a < 3 * s.n; ++a) {
    // The weights cancel the cubic error term. For E = x the sum is 16h - 4h = 12h, giving slope
    // 1; for E = x^3 at 0 it is 16h^3 - 16h^3 = 0.
    const double d = (8.0 * (energy_at(s, a, h) - energy_at(s, a, -h)) -
                      (energy_at(s, a, 2 * h) - energy_at(s, a, -2 * h))) /
                     (12.0 * h);
    fmax = std::max(fmax, std::fabs(full.f[a]));
    // The force is minus the slope, so the two should sum to zero.
    dfmax = std::max(dfmax, std::fabs(full.f[a] + d));
  }

  // The virial is -sum f (x) r; the per-particle values sum to the totals.
  const int va[6] = {0, 1, 2, 1, 0, 0}, vb[6] = {0, 1, 2, 2, 2, 1};
  double vmax = 0.0, dv = 0.0, dpv = 0.0, pesum = 0.0;
  for (int c = 0; c < 6; ++c) {
    double w = 0.0, p = 0.0;
    for (int i = 0; i < s.n; ++i) {
      // For c = 3, va and vb pick y and z, the yz component. Plain positions will do because the
      // cluster has no periodic images.
      w -= full.f[3 * i + va[c]] * s.x[3 * i + vb[c]];
      p += full.pv[6 * i + c];
    }
    vmax = std::max(vmax, std::fabs(full.v[c]));
    dv = std::max(dv, std::fabs(w - full.v[c]));
    dpv = std::max(dpv, std::fabs(p - full.v[c]));
  }
  for (int i = 0; i < s.n; ++i) pesum += full.pe[i];

  // Two disjoint sets of contributing particles add up to the whole.
  Result part[2];
  for (int half = 0; half < 2; ++half) {
    // The other half stay in the neighbour lists as non-contributing particles and can still
    // receive forces, so forces are compared only after adding both parts.
    for (int i = 0; i < s.n; ++i) s.contrib[i] = (i % 2) == half;
    s.compute();
    part[half] = s.r;
  }
  const double de_split = std::fabs(part[0].e + part[1].e - full.e) / std::fabs(full.e);
  double df_split = 0.0;
  for (int a = 0; a < 3 * s.n; ++a)
    df_split = std::max(df_split, std::fabs(part[0].f[a] + part[1].f[a] - full.f[a]));
  double dpe_split = 0.0;
  // A particle's energy must come wholly from the part where it contributes: for i = 5, part[1]
  // must match the full value and part[0] must give zero.
  for (int i = 0; i < s.n; ++i)
    dpe_split = std::max(dpe_split, std::fabs(part[i % 2].pe[i] - full.pe[i]) +
                                        std::fabs(part[1 - i % 2].pe[i]));

  int counts[3] = {0, 0, 0};
  for (int i = 0; i < s.n; ++i)
    for (int k = 0; k < 3; ++k) counts[k] += s.spe[i] == codes[k];
  std::printf("random cluster of %d atoms (%d C, %d user01, %d Cu), energy %.6f eV\n", s.n,
              counts[0], counts[1], counts[2], full.e);
  const double rf = dfmax / fmax, rv = dv / vmax, rp = dpv / vmax;
  const double re = std::fabs(pesum - full.e) / std::fabs(full.e);
  std::printf("forces against central differences (h = %g A): %.1e of the largest force\n", h, rf);
  std::printf("virial against -sum f r: %.1e; per-particle virials summed: %.1e; "
              "per-particle energies summed: %.1e\n", rv, rp, re);
  std::printf("split into two contributing sets: energy %.1e, forces %.1e, particle "
              "energies %.1e\n", de_split, df_split / fmax, dpe_split / std::fabs(full.e));
  s.model->ComputeArgumentsDestroy(&s.args);
  KIM::Model::Destroy(&s.model);
  // The force bound is looser because differencing adds truncation and cancellation errors; the
  // other checks compare sums that differ only by rounding.
  const bool ok = rf < 1e-9 && rv < 1e-12 && rp < 1e-12 && re < 1e-12 && de_split < 1e-12 &&
                  df_split / fmax < 1e-12 && dpe_split / std::fabs(full.e) < 1e-12;
  if (!ok) std::fprintf(stderr, "a check is out of bounds\n");
  return ok ? 0 : 1;
}
