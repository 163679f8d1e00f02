#include "viewstate.h"

namespace zc {

ViewState vs;

} // namespace zc
