#include "state.h"

namespace zc {

State sim{};

} // namespace zc
