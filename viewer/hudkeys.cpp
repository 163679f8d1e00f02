// Keys of the information layer. Like every handler they only change state;
// unlike the others they print nothing, so that the program's streams stay
// what they are without the layer.
#include "hud.h"

namespace zc {

void StatusToggle() { hud.status = !hud.status; }
void HelpToggle() {
  hud.help = !hud.help;
  hud.helppage = 0;
}
// A table taller than the window is shown a page at a time.
void HelpPage() {
  if (hud.help) hud.helppage = (hud.helppage + 1) % hud.helppages;
}
void PlotToggle() { hud.plots = !hud.plots; }
void LegendToggle() { hud.legend = !hud.legend; }
void ColourCycle() {
  hud.colouring = (hud.colouring + 1) % NCOLOURING;
  hud.locked = false;
}
void MapCycle() { hud.maps = (hud.maps + 1) % NMAPS; }
// Only a scale has ends to hold.
void RangeLock() {
  if (hud.locked || !(hud.colouring == ColourEnergy || hud.colouring == ColourStress)) {
    hud.locked = false;
    return;
  }
  colourrange(&hud.lockedlo, &hud.lockedhi);
  hud.locked = true;
}

} // namespace zc
