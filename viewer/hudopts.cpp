// The layer's command-line options.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hud.h"
#include "printable.h"

namespace zc {

// Holds the layer's single shared state and sets its starting values from the command line, before
// key handlers change them.
HudState hud;

// Only options with a value move a: with --hud-log at argv[3], the path is argv[4] and a comes
// back as 4. A false return leaves a as it was.
bool hudoption(int argc, char** argv, int& a) {
  if (std::strcmp(argv[a], "--hud") == 0) {
    hud.status = hud.plots = hud.legend = true;
    return true;
  }
  if (std::strcmp(argv[a], "--hud-panel") == 0) {
    hud.panel = true;
    return true;
  }
  if (std::strcmp(argv[a], "--hud-held") == 0) {
    hud.held = true;
    return true;
  }
  if (std::strcmp(argv[a], "--hud-log") == 0) {
    if (a + 1 >= argc) {
      std::fprintf(stderr, "--hud-log : needs a file name.\n");
      std::exit(-1);
    }
    const char* path = argv[++a];
    // A repeated option closes the earlier log, so the last file named gets the output.
    if (hud.log) std::fclose(hud.log);
    hud.log = std::fopen(path, "w");
    if (!hud.log) {
      // Copied first, since the calls below may change errno.
      const int err = errno;
      std::fprintf(stderr, "%s : cannot be written (%s).\n", printable(path).c_str(),
                   std::strerror(err));
      std::exit(-1);
    }
    hud.logpath = path;
    return true;
  }
  if (std::strcmp(argv[a], "--colour-map") == 0) {
    const char* name = a + 1 < argc ? argv[++a] : "";
    // Accepts whatever mapsname returns for each index: "bwr" fails at 0 and 1, then sets hud.maps
    // to 2.
    for (int m = 0; m < NMAPS; ++m)
      if (std::strcmp(name, mapsname(m)) == 0) {
        hud.maps = m;
        return true;
      }
    std::fprintf(stderr, "--colour-map : \"%s\" is not one of classic, uniform, bwr.\n",
                 printable(name).c_str());
    std::exit(-1);
  }
  return false;
}

// The map names are spelled out here and in the error above, so both must follow mapsname.
void hudusage(std::FILE* out) {
  std::fprintf(out,
               "  --hud            start with the status line, the live plots and the legend on\n"
               "  --hud-log FILE   write the layer's text of every frame it draws to FILE\n"
               "  --hud-panel      a translucent dark backing behind each of the layer's texts\n"
               "  --hud-held       mark the atoms the right button holds (drag or spring)\n"
               "  --colour-map NAME  the energy and pressure colour scales: classic (as usual),\n"
               "                   uniform (viridis, cool-warm) or bwr (viridis, blue-white-red)\n");
}

} // namespace zc
