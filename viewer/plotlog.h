// The plotted series as CSV, written whole or not at all.
#pragma once

#include <string>

#include "hud.h"

namespace zc {

// Writes the history, oldest sample first, to a file beside path that then
// takes path's name. False, with nothing left behind, on any failure, and the
// reason in why.
bool writeplotlog(const History& h, const char* path, std::string& why);

} // namespace zc
