// The built-in potential parameters, scaled to the model's units, and their echo lines.
#include <cmath>
#include <cstdio>

#include "core.h"
#include "crmath.h"
#include "params.h"

namespace zc {

namespace {

// Prints codes from through to, both included, as sim holds them now, so call it after they are
// set.
void report_lj(int from, int to) {
  for (int k = from; k <= to; ++k)
    std::fprintf(stderr, "i+j,lj a,b %d %12.5e %12.5e\n", k, sim.Alj[k], sim.Blj[k]);
}

} // namespace

// The constants come first because the later lines scale by them: energies become joules and
// lengths metres.
void parame() {
  State& s = sim;
  s.AVOGAD = 6.022e23;
  s.BOLTZ = param::kBoltz;
  s.CALK = 4184.0;
  s.UNITM = param::kUnitm;
  s.EV = param::kEv;
  s.AA = param::kAa;

  s.Dcc = param::kDcc * s.EV;
  s.Scc = param::kScc;
  s.Beta = param::kBeta / s.AA;
  s.Re0 = param::kRe0 * s.AA;
  s.Rc1 = param::kRc1 * s.AA;
  s.Rc2 = param::kRc2 * s.AA;
  s.Delta = param::kDelta;
  s.Alpha0 = param::kAlpha0;
  s.C02 = param::kC02;
  s.D02 = param::kD02;

  s.Tmas[0] = 0.0;
  s.Tmas[1] = param::kMassC;
  s.Tmas[2] = param::kMassC;
  s.Tmas[3] = 0.0;
  s.Tmas[4] = param::kMassCu;

  for (double& v : s.Avol) v = 0.0;
  const double rhoc = 2255.0;
  // Mass over density gives the volume of one atom: 12.011 * 1.6605e-27 / 2255 is about 8.84e-30
  // m^3.
  s.Avol[1] = s.Tmas[1] * s.UNITM / rhoc;
  s.Avol[2] = s.Avol[1];
  const double acu = 3.615e-10;
  // Four atoms per cubic cell of edge acu; the mass cancels below, leaving acu^3 / 4, about
  // 1.18e-29 m^3.
  const double rhocu = 4 * s.Tmas[4] * s.UNITM / ((acu * acu) * acu);
  s.Avol[4] = s.Tmas[4] * s.UNITM / rhocu;
  std::fprintf(stderr, "density,volume(c) %12.5e %12.5e\n", rhoc, s.Avol[1]);
  std::fprintf(stderr, "density,volume(cu) %12.5e %12.5e\n", rhocu, s.Avol[4]);

  const double sigcc = param::kSigCC;
  const double epscc = param::kEpsCC * s.BOLTZ;
  for (int k = 1; k <= 4; ++k) s.Alj[k] = s.Blj[k] = 0.0;
  // Code 3 is species 1 with 2; like pairs (codes 2 and 4) keep zero. Sigma stays in angstrom,
  // unlike the cutoffs, so Alj is in J A^6 and Blj in J A^12.
  s.Alj[3] = 4 * epscc * crpowi(sigcc, 6);
  s.Blj[3] = 4 * epscc * crpowi(sigcc, 12);
  report_lj(1, 4);

  s.Rcljc = param::kRcljc * s.AA;

  const double sigcu = param::kSigCuCu;
  const double epscu = param::kEpsCuCu * s.BOLTZ;
  // Carbon-copper takes the arithmetic mean of the sigmas, about 2.871 A, and the geometric mean
  // of the epsilons.
  const double sigmix = (sigcc + sigcu) / 2;
  const double epsmix = std::sqrt(epscc * epscu) * 1.0;
  for (int k = 5; k <= 8; ++k) s.Alj[k] = s.Blj[k] = 0.0;
  s.Alj[8] = 4 * epscu * crpowi(sigcu, 6);
  s.Blj[8] = 4 * epscu * crpowi(sigcu, 12);
  s.Alj[6] = 4 * epsmix * crpowi(sigmix, 6);
  s.Blj[6] = 4 * epsmix * crpowi(sigmix, 12);
  // Codes 5 (1 + 4) and 6 (2 + 4) match, so both carbon species meet copper alike.
  s.Alj[5] = s.Alj[6];
  s.Blj[5] = s.Blj[6];
  report_lj(0, 8);

  s.Rcljccu = param::kRcljccu * s.AA;
  s.Rcljccuc = param::kRcljccuc * s.AA;
  s.Rcljccul = param::kRcljccul * s.AA;
  s.Facrx = param::kFacrx;
}

} // namespace zc
