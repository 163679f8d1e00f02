// Which series each plot set draws, and the pressure the third set shows.
#include "plotseries.h"

#include "core.h"

namespace zc {

namespace {

constexpr float kTempColour[3] = {1.0f, 0.55f, 0.2f};
constexpr float kEnergyColour[3] = {0.45f, 1.0f, 0.45f};
constexpr float kPotColour[3] = {1.0f, 0.45f, 0.75f};
constexpr float kKinColour[3] = {1.0f, 0.85f, 0.3f};
constexpr float kPressColour[3] = {0.75f, 0.6f, 1.0f};

} // namespace

// The panels point at the history's own storage and copy no samples, so they must not be used
// after h is gone.
void plotpanels(const History& h, int k, PlotPanel* two) {
  const PlotPanel temp{h.T, h.target, "T [K], target", kTempColour, 1.0};
  switch (k) {
  case 1:
    two[0] = {h.Ep, nullptr, "Epot [eV]", kPotColour, 1e-3};
    two[1] = {h.Ek, nullptr, "Ekin [eV]", kKinColour, 1e-3};
    break;
  case 2:
    two[0] = {h.P, nullptr, "P virial [GPa]", kPressColour, 1e-3};
    two[1] = temp;
    break;
  // Set 0 lands here, and so does any k outside 1 and 2, so both panels are filled whatever k is.
  default:
    two[0] = temp;
    two[1] = {h.E, nullptr, "Etot [eV]", kEnergyColour, 1e-3};
    break;
  }
}

void PlotCycle() {
  // The set moves on even if the plots were hidden; 2 wraps to 0.
  hud.plotset = (hud.plotset + 1) % NPLOTSETS;
  hud.plots = true;
}

double virialpressure() {
  const State& s = sim;
  double w = 0.0, sum = 0.0;
  for (int i = 0; i < s.Nmole; ++i) {
    const double v = s.Avol[s.Ispe[i]];
    sum += v * (s.Sxx[i] + s.Syy[i] + s.Szz[i]);
    w += v;
  }
  // Stress counts tension as positive, hence the minus: three normal stresses of -3e9 Pa on every
  // atom give 3 GPa. With no volume summed the result is 0, not a division by zero.
  return w > 0.0 ? -sum / (3.0 * w) * 1e-9 : 0.0;
}

} // namespace zc
