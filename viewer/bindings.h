// The table of keys and mouse buttons: bound by realdraw, listed by --help.
#pragma once

#include <cstdio>

namespace zc {

void usage(std::FILE* out);

// The rows --help lists and the help overlay shows: every binding in the
// order bound, then the toolkit's own ways out.
struct HelpRow {
  const char* input;
  const char* effect;
};
int helprows();
HelpRow helprow(int k);

} // namespace zc
