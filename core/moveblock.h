// Whether any atom has moved further than a limit since a recorded position,
// four atoms to an instruction where the processor allows; the list guards
// ask this at every force call.
#pragma once

#include "mimage.h"

namespace zc {

// True when some atom i < n is further from (x0[i], y0[i], z0[i]) than
// sqrt(lim2), the displacement taken by minimum image on the periodic axes
// of c. A non-finite displacement counts as moved when nanmoves is set.
bool movedbeyond(int n, const double* x, const double* y, const double* z, const double* x0,
                 const double* y0, const double* z0, const Cell& c, double lim2, bool nanmoves);

} // namespace zc
