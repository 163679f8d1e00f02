// The model's derived constants from the core's parameter set, in eV and A.
#include <cmath>

#include "crmath.h"
#include "kernel.h"
#include "params.h"

namespace zc::kim {

Params makeparams() {
  using namespace zc::param;
  Params p{};
  const double de = kDcc;
  p.vr0 = de / (kScc - 1.0);
  p.va0 = de * kScc / (kScc - 1.0);
  p.lamr = std::sqrt(2.0 * kScc) * kBeta;
  p.lama = std::sqrt(2.0 / kScc) * kBeta;
  p.re0 = kRe0;
  p.r1 = kRc1;
  p.r2 = kRc2;
  p.r2sq = kRc2 * kRc2;
  p.delta = kDelta;
  p.ang = angularconsts(kAlpha0, kC02, kD02);

  // Lorentz-Berthelot mixing for carbon-copper, as the parameter routine does.
  const double epscc = kEpsCC * kBoltz / kEv, epscu = kEpsCuCu * kBoltz / kEv;
  const double sigmix = (kSigCC + kSigCuCu) / 2;
  const double epsmix = std::sqrt(epscc * epscu) * 1.0;
  p.alj[3] = 4 * epscc * crpowi(kSigCC, 6);
  p.blj[3] = 4 * epscc * crpowi(kSigCC, 12);
  p.alj[8] = 4 * epscu * crpowi(kSigCuCu, 6);
  p.blj[8] = 4 * epscu * crpowi(kSigCuCu, 12);
  p.alj[5] = p.alj[6] = 4 * epsmix * crpowi(sigmix, 6);
  p.blj[5] = p.blj[6] = 4 * epsmix * crpowi(sigmix, 12);

  p.rcljcsq = kRcljc * kRcljc;
  p.rcusq = kRcljccu * kRcljccu;
  p.rcul = kRcljccul;
  p.facrx = kFacrx;

  // An energy depends on atoms up to the Lennard-Jones cutoff, or two bond
  // cutoffs away through the partner's bond order.
  p.influence = std::fmax(std::fmax(kRcljc, kRcljccu), 2.0 * kRc2);
  p.cutoffs[0] = kRc2;
  p.cutoffs[1] = std::fmax(kRcljc, kRcljccu);
  p.willNotRequestGhostNeighbours[0] = 0;
  p.willNotRequestGhostNeighbours[1] = 1;
  return p;
}

} // namespace zc::kim
