// The table of keys and mouse buttons: bound by realdraw, listed by --help.
#pragma once

#include <cstdio>

namespace zc {

void usage(std::FILE* out);

} // namespace zc
