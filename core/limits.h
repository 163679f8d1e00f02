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

} // namespace zc
