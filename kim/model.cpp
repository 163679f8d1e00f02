// KIM API 2 portable model "zarncarbon_C_Cu": the create, compute and destroy
// routines around the kernel. The model works in angstrom and eV only.
#include <new>

#include "KIM_LogMacros.hpp"
#include "KIM_ModelHeaders.hpp"
#include "kernel.h"

namespace {

using zc::kim::kNumLists;

// Read only once created: computations on separate compute-arguments objects
// may run at once, each with the scratch of its own arguments object.
struct Model {
  // The default initialiser runs makeparams for each new Model, so the derived constants are
  // complete before model_create hands out addresses inside p.
  zc::kim::Params p = zc::kim::makeparams();
};

// Frees the Model that model_create stored as the model buffer. The influence distance and the
// neighbour list arrays registered with KIM lie inside it, so they end here too. As in every
// routine of this model, false means success.
int destroy(KIM::ModelDestroy* const md) {
  Model* m = nullptr;
  md->GetModelBufferPointer(reinterpret_cast<void**>(&m));
  delete m;
  return false;
}

#undef KIM_LOGGER_OBJECT_NAME
// LOG_ERROR logs through the object this macro names, so the name has to match a parameter of the
// function that follows. It is set anew before each group of functions whose parameter is called
// something else.
#define KIM_LOGGER_OBJECT_NAME mc

int compute(KIM::ModelCompute const* const mc, KIM::ModelComputeArguments const* const ma) {
  Model* m = nullptr;
  mc->GetModelBufferPointer(reinterpret_cast<void**>(&m));
  int const* n = nullptr;
  int const* spe = nullptr;
  int const* contrib = nullptr;
  double const* x = nullptr;
  zc::kim::Outputs o;
  namespace A = KIM::COMPUTE_ARGUMENT_NAME;
  // The chain stops at the first call that reports an error. The outputs are optional, so a
  // pointer in o stays null when the simulator did not supply that argument, and the result check
  // in finiteresults skips it.
  const int err = ma->GetArgumentPointer(A::numberOfParticles, &n) ||
                  ma->GetArgumentPointer(A::particleSpeciesCodes, &spe) ||
                  ma->GetArgumentPointer(A::particleContributing, &contrib) ||
                  ma->GetArgumentPointer(A::coordinates, &x) ||
                  ma->GetArgumentPointer(A::partialEnergy, &o.energy) ||
                  ma->GetArgumentPointer(A::partialForces, &o.forces) ||
                  ma->GetArgumentPointer(A::partialParticleEnergy, &o.particleEnergy) ||
                  ma->GetArgumentPointer(A::partialVirial, &o.virial) ||
                  ma->GetArgumentPointer(A::partialParticleVirial, &o.particleVirial);
  if (err) {
    LOG_ERROR("unable to get the argument pointers");
    return true;
  }
  zc::kim::Scratch* scratch = nullptr;
  ma->GetModelBufferPointer(reinterpret_cast<void**>(&scratch));
  // The scratch is dereferenced in the kernel call, so a missing one has to be refused first. A
  // count of zero passes.
  if (!scratch || *n < 0) {
    LOG_ERROR(!scratch ? "no scratch space for these compute arguments" : "negative particle count");
    return true;
  }
  // Adapts KIM's neighbour lookup to the callback the kernel takes: count and nb are filled
  // through references, and a nonzero return means the list could not be had. The list number
  // indexes the cutoffs registered in model_create, 0 for the bond cutoff and 1 for the longer
  // Lennard-Jones one.
  auto neigh = [ma](int list, int i, int& count, const int*& nb) {
    return ma->GetNeighborList(list, i, &count, &nb);
  };
  zc::kim::Status st;
  // Running out of memory in the kernel becomes a logged error and a nonzero return, so that this
  // exception does not leave through the KIM interface.
  try {
    st = zc::kim::compute(m->p, *n, spe, contrib, x, neigh, o, *scratch);
  } catch (const std::bad_alloc&) {
    LOG_ERROR("out of memory");
    return true;
  }
  if (st.fault != zc::kim::Fault::none) {
    LOG_ERROR(zc::kim::describe(st));
    return true;
  }
  return false;
}

#undef KIM_LOGGER_OBJECT_NAME
#define KIM_LOGGER_OBJECT_NAME mcac

// Declares the five outputs as optional and attaches a fresh Scratch. Particle count, species
// codes, contributing flags and coordinates need no declaration, as KIM itself requires them.
int argumentsCreate(KIM::ModelCompute const* const,
                    KIM::ModelComputeArgumentsCreate* const mcac) {
  namespace A = KIM::COMPUTE_ARGUMENT_NAME;
  const auto opt = KIM::SUPPORT_STATUS::optional;
  const int err = mcac->SetArgumentSupportStatus(A::partialEnergy, opt) ||
                  mcac->SetArgumentSupportStatus(A::partialForces, opt) ||
                  mcac->SetArgumentSupportStatus(A::partialParticleEnergy, opt) ||
                  mcac->SetArgumentSupportStatus(A::partialVirial, opt) ||
                  mcac->SetArgumentSupportStatus(A::partialParticleVirial, opt);
  if (err) {
    LOG_ERROR("unable to set the argument support status");
    return err;
  }
  // Allocated only after the declarations succeeded, so the error return above has nothing to
  // free. The nothrow form gives null instead of an exception, which the test below relies on.
  zc::kim::Scratch* scratch = new (std::nothrow) zc::kim::Scratch;
  if (!scratch) {
    LOG_ERROR("out of memory");
    return true;
  }
  mcac->SetModelBufferPointer(scratch);
  return false;
}

// Counterpart of argumentsCreate: deletes the Scratch stored there, once for each arguments
// object.
int argumentsDestroy(KIM::ModelCompute const* const,
                     KIM::ModelComputeArgumentsDestroy* const mcad) {
  zc::kim::Scratch* scratch = nullptr;
  mcad->GetModelBufferPointer(reinterpret_cast<void**>(&scratch));
  delete scratch;
  return false;
}

} // namespace

#undef KIM_LOGGER_OBJECT_NAME
#define KIM_LOGGER_OBJECT_NAME mcr

// C linkage keeps the symbol name unmangled. The units the simulator asks for are ignored, and
// SetUnits states the fixed ones instead.
extern "C" int model_create(KIM::ModelCreate* const mcr, KIM::LengthUnit const,
                            KIM::EnergyUnit const, KIM::ChargeUnit const,
                            KIM::TemperatureUnit const, KIM::TimeUnit const) {
  Model* m = new (std::nothrow) Model;
  if (!m) {
    LOG_ERROR("out of memory");
    return true;
  }
  // Species: carbon of the first body is C, carbon of the second body the
  // user species user01, copper Cu.
  int err = mcr->SetUnits(KIM::LENGTH_UNIT::A, KIM::ENERGY_UNIT::eV, KIM::CHARGE_UNIT::unused,
                          KIM::TEMPERATURE_UNIT::unused, KIM::TIME_UNIT::unused) ||
            mcr->SetModelNumbering(KIM::NUMBERING::zeroBased) ||
            mcr->SetSpeciesCode(KIM::SPECIES_NAME::C, zc::kim::kCarbon1) ||
            mcr->SetSpeciesCode(KIM::SPECIES_NAME::user01, zc::kim::kCarbon2) ||
            mcr->SetSpeciesCode(KIM::SPECIES_NAME::Cu, zc::kim::kCopper);
  if (!err) {
    // KIM keeps these addresses rather than copies of the values, so they must point into the heap
    // Model, which lives until destroy.
    mcr->SetInfluenceDistancePointer(&m->p.influence);
    mcr->SetNeighborListPointers(kNumLists, m->p.cutoffs, m->p.willNotRequestGhostNeighbours);
    using namespace KIM::MODEL_ROUTINE_NAME;
    const auto cpp = KIM::LANGUAGE_NAME::cpp;
    // Assigning to typed pointers first lets the compiler check each signature, which the casts to
    // KIM::Function below would hide.
    KIM::ModelComputeArgumentsCreateFunction* ac = argumentsCreate;
    KIM::ModelComputeFunction* co = compute;
    KIM::ModelComputeArgumentsDestroyFunction* ad = argumentsDestroy;
    KIM::ModelDestroyFunction* de = destroy;
    err = mcr->SetRoutinePointer(ComputeArgumentsCreate, cpp, true,
                                 reinterpret_cast<KIM::Function*>(ac)) ||
          mcr->SetRoutinePointer(Compute, cpp, true, reinterpret_cast<KIM::Function*>(co)) ||
          mcr->SetRoutinePointer(ComputeArgumentsDestroy, cpp, true,
                                 reinterpret_cast<KIM::Function*>(ad)) ||
          mcr->SetRoutinePointer(Destroy, cpp, true, reinterpret_cast<KIM::Function*>(de));
  }
  // The buffer pointer is not set yet, so destroy could not find this Model and it has to be
  // deleted here.
  if (err) {
    LOG_ERROR("unable to register the model");
    delete m;
    return true;
  }
  mcr->SetModelBufferPointer(m);
  return false;
}
