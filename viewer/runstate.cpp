#include "runstate.h"

namespace zc {

RunState rs;

} // namespace zc
