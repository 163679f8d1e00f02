// The potential's built-in parameters in the units they are published in, the
// one source for the parameter routine and the KIM portable model.
#pragma once

namespace zc::param {

// Physical constants.
inline constexpr double kBoltz = 1.380658e-23; // J/K
inline constexpr double kEv = 1.60218e-19;     // J
inline constexpr double kAa = 1e-10;           // m
inline constexpr double kUnitm = 1.6605e-27;   // kg

// Bond-order term (Brenner 1990, set I, carbon only).
inline constexpr double kDcc = 6.325;      // eV
inline constexpr double kScc = 1.29;
inline constexpr double kBeta = 1.5;       // 1/A
inline constexpr double kRe0 = 1.315;      // A
inline constexpr double kRc1 = 1.7;        // A
inline constexpr double kRc2 = 2.0;        // A
inline constexpr double kDelta = 0.80469;
inline constexpr double kAlpha0 = 0.011304;
inline constexpr double kC02 = 361.0;
inline constexpr double kD02 = 6.25;

// Lennard-Jones terms: sigma in A, epsilon in K.
inline constexpr double kSigCC = 3.414776173;
inline constexpr double kEpsCC = 27.8121994;
inline constexpr double kSigCuCu = 2.327548166;
inline constexpr double kEpsCuCu = 5213.029203;
inline constexpr double kRcljc = 8.530355226; // A, hard cut of the carbon term
inline constexpr double kRcljccu = 5.7;       // A, copper switch: outer end
inline constexpr double kRcljccuc = 5.45;     // A, middle
inline constexpr double kRcljccul = 5.2;      // A, inner end
inline constexpr double kFacrx = 2.0;         // per A

// Masses, atomic mass units.
inline constexpr double kMassC = 12.011;
inline constexpr double kMassCu = 63.546;

} // namespace zc::param
