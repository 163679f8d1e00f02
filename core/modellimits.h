// The ranges a model must keep to, in one place: the runner refuses a model
// outside them, and tools/zcmodel reads this file so that the import tools
// refuse exactly what the runner would. Keep each one a single line of the
// form `inline constexpr <type> NAME = <number>; // unit, why`: the tools
// parse that form.
#pragma once

namespace zc {

// A cell edge sets the unit of length, whose 12th power scales the
// Lennard-Jones terms: 1 A to 1 um keeps it far from under- and overflow and
// holds every model 200 atoms can make.
inline constexpr double EDGEMIN = 1e-10; // m
inline constexpr double EDGEMAX = 1e-6;  // m
// Above 10 fs (half the period of a C-C stretch) a step cannot follow the motion.
inline constexpr double DTMAX = 1e-14; // s
// No atom may move at the speed of light.
inline constexpr double CLIGHT = 299792458.0; // m/s
// Every position lies within the cell widened by this much on each side of
// every axis: room for a body that left an open face, and still far inside
// the range where the scaled Lennard-Jones terms stay finite.
inline constexpr double OPENMARGIN = 1e-7; // m
// The heating key refuses past this target; a model file may not start there.
inline constexpr double TEMPMAX = 1e6; // K
// 10^4 K per ps: a ramp reaches TEMPMAX in 100 ps, not in one frame step.
inline constexpr double RAMPMAX = 1e16; // K/s

} // namespace zc
