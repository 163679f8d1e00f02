// The built-in potential parameters, scaled to the model's units, and their echo lines.
#include <cmath>
#include <cstdio>

#include "core.h"

namespace zc {

namespace {

void report_lj(int from, int to) {
  for (int k = from; k <= to; ++k)
    std::fprintf(stderr, "i+j,lj a,b %d %12.5e %12.5e\n", k, sim.Alj[k], sim.Blj[k]);
}

} // namespace

void parame() {
  State& s = sim;
  s.AVOGAD = 6.022e23;
  s.BOLTZ = 1.380658e-23;
  s.CALK = 4184.0;
  s.UNITM = 1.6605e-27;
  s.EV = 1.60218e-19;
  s.AA = 1e-10;

  s.Dcc = 6.325 * s.EV;
  s.Scc = 1.29;
  s.Beta = 1.5 / s.AA;
  s.Re0 = 1.315 * s.AA;
  s.Rc1 = 1.7 * s.AA;
  s.Rc2 = 2.0 * s.AA;
  s.Delta = 0.80469;
  s.Alpha0 = 0.011304;
  s.C02 = 361.0;
  s.D02 = 6.25;

  s.Tmas[0] = 0.0;
  s.Tmas[1] = 12.011;
  s.Tmas[2] = 12.011;
  s.Tmas[3] = 0.0;
  s.Tmas[4] = 63.546;

  for (double& v : s.Avol) v = 0.0;
  const double rhoc = 2255.0;
  s.Avol[1] = s.Tmas[1] * s.UNITM / rhoc;
  s.Avol[2] = s.Avol[1];
  const double acu = 3.615e-10;
  const double rhocu = 4 * s.Tmas[4] * s.UNITM / ((acu * acu) * acu);
  s.Avol[4] = s.Tmas[4] * s.UNITM / rhocu;
  std::fprintf(stderr, "density,volume(c) %12.5e %12.5e\n", rhoc, s.Avol[1]);
  std::fprintf(stderr, "density,volume(cu) %12.5e %12.5e\n", rhocu, s.Avol[4]);

  const double sigcc = 3.414776173;
  const double epscc = 27.8121994 * s.BOLTZ;
  for (int k = 1; k <= 4; ++k) s.Alj[k] = s.Blj[k] = 0.0;
  s.Alj[3] = 4 * epscc * std::pow(sigcc, 6);
  s.Blj[3] = 4 * epscc * std::pow(sigcc, 12);
  report_lj(1, 4);

  s.Rcljc = 8.530355226 * s.AA;

  const double sigcu = 2.327548166;
  const double epscu = 5213.029203 * s.BOLTZ;
  const double sigmix = (sigcc + sigcu) / 2;
  const double epsmix = std::sqrt(epscc * epscu) * 1.0;
  for (int k = 5; k <= 8; ++k) s.Alj[k] = s.Blj[k] = 0.0;
  s.Alj[8] = 4 * epscu * std::pow(sigcu, 6);
  s.Blj[8] = 4 * epscu * std::pow(sigcu, 12);
  s.Alj[6] = 4 * epsmix * std::pow(sigmix, 6);
  s.Blj[6] = 4 * epsmix * std::pow(sigmix, 12);
  s.Alj[5] = s.Alj[6];
  s.Blj[5] = s.Blj[6];
  report_lj(0, 8);

  s.Rcljccu = 5.7 * s.AA;
  s.Rcljccuc = 5.45 * s.AA;
  s.Rcljccul = 5.2 * s.AA;
  s.Facrx = 2.0;
}

} // namespace zc
