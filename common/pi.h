// Pi as the bond cutoff function and the principal-stress solver take it.
#pragma once

namespace zc {

// The X11 build rounds pi to single precision, the Win32 build (ZC_DOUBLE_PI)
// keeps the double value.
#ifdef ZC_DOUBLE_PI
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kPiHalf = 1.5707963267948966;
#else
inline constexpr double kPi = 3.1415927410125732;
inline constexpr double kPiHalf = 1.5707963705062866;
#endif

} // namespace zc
