// Distances at the ends of the range the fast sixth powers cover (pow6.h).
#pragma once

#include <limits>

namespace zctest {

inline const double kPow6Ends[] = {
    // r^6 among the subnormals, where the double-double, unchecked, rounds to
    // the wrong neighbour (7.5, 11.5 and 18.5 times the least subnormal, near).
    0x1.662a512b2d4b2p-179, 0x1.809cb254073dap-179, 0x1.7ad319788e2e5p-179, 0x1.a3ff1e9795db8p-179,
    0x1p-160, 0x1.fffffffffffffp-161, 0x1p-161, 0x1p-170,
    // r^6 at and past the largest double, where a product overflows.
    0x1.428a2f98d728ap+170, 0x1.428a2f98d728bp+170, 0x1.428a2f98d728cp+170, 0x1p171, 1e60, 1e200,
    std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), -1.5, -0x1p-170, 0.0, -0.0, 0x1p-1074};

} // namespace zctest
