// How each species of a trajectory is drawn: its colour and radius, and how
// far apart two atoms may be and still be bonded.
#pragma once

#include "frame.h"

namespace zc::big {

// Angstrom to drawing units, as the viewer maps its own models.
inline constexpr double DRAWUNITS = 1.5;

struct KindStyle {
  float rgba[4];
  float radius; // angstrom
  float bond;   // covalent radius, angstrom: a bond is shorter than 1.2 times the pair's sum
};

// Carbon of the first and second body and copper as the viewer colours them;
// other elements in familiar colours, unknown names in a palette by number.
KindStyle kindstyle(const frames::Kind& k, int number);

} // namespace zc::big
