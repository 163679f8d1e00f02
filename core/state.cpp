// The one simulation state, zero at program start.
#include "state.h"

namespace zc {

State sim{};

} // namespace zc
