// The one instance of the run state.
#include "runstate.h"

namespace zc {

RunState rs;

} // namespace zc
