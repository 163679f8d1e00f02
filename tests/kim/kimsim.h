// A small simulator for the tests: creates the model in A and eV and runs it
// through the KIM API on a configuration of its own, with brute-force
// neighbour lists that reach a skin beyond each cutoff.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "KIM_SimulatorHeaders.hpp"

namespace zc::kimtest {

inline constexpr const char* kModel = "zarncarbon_C_Cu";
inline constexpr double kSkin = 0.7; // A

// The model's species codes for C, user01 and Cu, looked up through the API.
struct Model {
  KIM::Model* m = nullptr;
  int codes[3] = {-1, -1, -1};
  int nlists = 0;
  const double* cutoffs = nullptr;
  std::string error;

  Model() {
    int accepted = 0;
    if (KIM::Model::Create(KIM::NUMBERING::zeroBased, KIM::LENGTH_UNIT::A, KIM::ENERGY_UNIT::eV,
                           KIM::CHARGE_UNIT::e, KIM::TEMPERATURE_UNIT::K, KIM::TIME_UNIT::ps,
                           kModel, &accepted, &m) ||
        !accepted) {
      error = "cannot create the KIM model (KIM_API_PORTABLE_MODELS_DIR?)";
      m = nullptr;
      return;
    }
    const KIM::SpeciesName names[3] = {KIM::SPECIES_NAME::C, KIM::SPECIES_NAME::user01,
                                       KIM::SPECIES_NAME::Cu};
    for (int k = 0; k < 3; ++k) {
      int ok = 0;
      if (m->GetSpeciesSupportAndCode(names[k], &ok, &codes[k]) || !ok) error = "species";
    }
    const int* ghosts = nullptr;
    m->GetNeighborListPointers(&nlists, &cutoffs, &ghosts);
  }
  ~Model() {
    if (m) KIM::Model::Destroy(&m);
  }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
};

// Species by the model's species names: 0 C, 1 user01, 2 Cu.
struct Atom {
  int species;
  double x, y, z;
  int contributing = 1;
};

struct Results {
  double energy = 0.0, virial[6] = {0, 0, 0, 0, 0, 0};
  std::vector<double> forces, particleEnergy, particleVirial;
};

// One compute-arguments object with its configuration, lists and results.
class Sim {
public:
  Sim(const Model& model, const std::vector<Atom>& atoms) : model_(model) {
    n_ = static_cast<int>(atoms.size());
    // An empty configuration still hands the API arrays (a null one is "not present").
    spe_.reserve(1);
    contrib_.reserve(1);
    x_.reserve(3);
    for (const Atom& a : atoms) {
      spe_.push_back(a.species >= 0 && a.species < 3 ? model.codes[a.species] : a.species);
      contrib_.push_back(a.contributing);
      x_.insert(x_.end(), {a.x, a.y, a.z});
    }
    r_.forces.assign(3 * n_, 0.0);
    r_.particleEnergy.assign(n_, 0.0);
    r_.particleVirial.assign(6 * n_, 0.0);
    for (auto* v : {&r_.forces, &r_.particleEnergy, &r_.particleVirial}) v->reserve(6);
    buildlists();
    if (model.m->ComputeArgumentsCreate(&args_)) {
      args_ = nullptr;
      return;
    }
    namespace A = KIM::COMPUTE_ARGUMENT_NAME;
    bad_ = args_->SetArgumentPointer(A::numberOfParticles, &n_) ||
           args_->SetArgumentPointer(A::particleSpeciesCodes, spe_.data()) ||
           args_->SetArgumentPointer(A::particleContributing, contrib_.data()) ||
           args_->SetArgumentPointer(A::coordinates, x_.data()) ||
           args_->SetArgumentPointer(A::partialEnergy, &r_.energy) ||
           args_->SetArgumentPointer(A::partialForces, r_.forces.data()) ||
           args_->SetArgumentPointer(A::partialParticleEnergy, r_.particleEnergy.data()) ||
           args_->SetArgumentPointer(A::partialVirial, r_.virial) ||
           args_->SetArgumentPointer(A::partialParticleVirial, r_.particleVirial.data()) ||
           args_->SetCallbackPointer(KIM::COMPUTE_CALLBACK_NAME::GetNeighborList,
                                     KIM::LANGUAGE_NAME::cpp,
                                     reinterpret_cast<KIM::Function*>(getneigh), this);
  }
  ~Sim() {
    if (args_) model_.m->ComputeArgumentsDestroy(&args_);
  }
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  bool ready() const { return args_ && !bad_; }
  // The model's return: 0 when it computed.
  int compute() {
    fetches_.assign(model_.nlists, std::vector<int>(n_, 0));
    return model_.m->Compute(args_);
  }
  // Asks for no virials from now on (the model's path for forces alone).
  bool novirials() {
    namespace A = KIM::COMPUTE_ARGUMENT_NAME;
    return args_->SetArgumentPointer(A::partialVirial, static_cast<double*>(nullptr)) == 0 &&
           args_->SetArgumentPointer(A::partialParticleVirial, static_cast<double*>(nullptr)) == 0;
  }
  // How often the last computation asked for list l of particle i.
  int fetches(int list, int i) const { return fetches_[list][i]; }
  const Results& results() const { return r_; }
  // Lets a test hand the model a list naming a particle that is not there.
  void addneighbour(int list, int i, int j) { lists_[list][i].push_back(j); }

private:
  static int getneigh(void* data, int nlists, double const*, int list, int i, int* count,
                      int const** nbrs) {
    auto* run = static_cast<Sim*>(data);
    if (nlists != static_cast<int>(run->lists_.size()) || list < 0 || list >= nlists ||
        i < 0 || i >= run->n_)
      return true;
    ++run->fetches_[list][i];
    *count = static_cast<int>(run->lists_[list][i].size());
    *nbrs = run->lists_[list][i].data();
    return false;
  }

  void buildlists() {
    lists_.assign(model_.nlists, std::vector<std::vector<int>>(n_));
    for (int l = 0; l < model_.nlists; ++l) {
      const double rc = model_.cutoffs[l] + kSkin;
      for (int i = 0; i < n_; ++i)
        for (int j = 0; j < n_; ++j) {
          if (i == j) continue;
          double r2 = 0.0;
          for (int c = 0; c < 3; ++c) r2 += (x_[3 * j + c] - x_[3 * i + c]) * (x_[3 * j + c] - x_[3 * i + c]);
          // Non-finite coordinates are in every list: the model has to see them.
          if (!(r2 > rc * rc)) lists_[l][i].push_back(j);
        }
    }
  }

  const Model& model_;
  KIM::ComputeArguments* args_ = nullptr;
  int bad_ = 1;
  int n_ = 0;
  std::vector<int> spe_, contrib_;
  std::vector<double> x_;
  std::vector<std::vector<std::vector<int>>> lists_;
  std::vector<std::vector<int>> fetches_;
  Results r_;
};

} // namespace zc::kimtest
