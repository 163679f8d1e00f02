// The one simulation state, zero at program start, and the run driver's
// stress flag.
#include "core.h"

namespace zc {

State sim{};
int Skipstress;

} // namespace zc
