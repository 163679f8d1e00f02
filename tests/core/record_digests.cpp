// Prints the bit-identity record's digests (digests.h) of every model, in
// the stored record's format, for builds that have no stored record of their
// own: the Wine tests compare the Win32 build's with a native build's of the
// same double-precision pi. Argument: the source tree.
#include <cstdio>

#include "digests.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_digests SOURCE-TREE\n");
    return 2;
  }
  for (const zctest::record::Case& c : zctest::record::kCases) {
    const std::string text = zctest::record::lines(c, zctest::record::digests(c, 1000, argv[1]));
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  return 0;
}
