// The viewer's one state, with its start values.
#include "viewstate.h"

namespace zc {

ViewState vs;

} // namespace zc
