// The viewer's entry point: the start-up sequence, then the toolkit's loop.
//
// Where the viewer's state lives (one object per concept; callbacks change
// it, drawing reads it):
//   sim (core.h)            the core's model; the viewer writes positions into it when it drags
//                           and reads its frames through coresource (coresource.h)
//   spring (spring.h)       the core's tether: the pull mode sets its target and stiffness (the
//                           engine's pull takes the same stiffness)
//   vs (viewstate.h)        how the model is looked at, what is picked, the last frame's matrices
//   rs (runstate.h)         how the run is watched: --stay, the frame cap and its pacing
//   vo (viewopts.h)         the long options of the window and the view
//   tb (trackball.h)        the trackball's rotation
//   pv (periodic.h)         the periodic images switch
//   hud (hud.h)             the information layer: what is on, the history, the frame rate
//   sel (measure.h)         the atoms picked for measuring
//   rec (record.h)          the trajectory and plots being recorded
//   snapshots (snapshot.h)  and shotscale (bigshot.h): the numbering and size of what is saved
//   the image counter       capture/ (the TIFF capture's own)
// What the drawing files keep between the calls of one frame (the atom batch,
// colours, marks, texts) is made again every frame and is no state.
// With --play or --imd the frames come from outside the core instead, through
// a frame source (framesource.h); that state is in bigview/ (playstate.h: the
// frames, the source, the picture's choices and what was sent to GL; play.cpp:
// the playing, in the trajectory's source; imdview.cpp: the engine's
// connection and its pull).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "auxkit.h"
#include "bigshot.h"
#include "bindings.h"
#include "core.h"
#include "glparam.h"
#include "hud.h"
#include "imdview.h"
#include "play.h"
#include "printable.h"
#include "record.h"
#include "runstate.h"
#include "sigxfsz.h"
#include "spheremesh.h"
#include "stdoutcheck.h"
#include "viewer.h"
#include "viewopts.h"
#include "viewstate.h"

#ifndef _WIN32
#include "displaycheck.h"
#endif

namespace {

// Like atoi: optional sign and the leading digits, 0 when there are none.
int leading_int(const char* text) {
  long v = std::strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

} // namespace

int main(int argc, char** argv) {
  using zc::sim;
  using zc::vs;
  // Lines on stdout (start-up, end report, captures) should show as they happen
  // when the output goes to a pipe or a file (unbuffered: the Win32 runtime has
  // no line buffering).
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  zc::checkstdoutatexit();
  zc::ignore_sigxfsz();
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    zc::usage(stdout);
    std::printf("\nTrajectories:\n"
                "  --play FILE      play an extended XYZ or LAMMPS dump trajectory of any size\n"
                "                   (T in its window lists its keys)\n"
                "  --imd HOST:PORT [DIR]\n"
                "                   follow and steer a running engine (LAMMPS fix imd) whose model\n"
                "                   is DIR/data.lmp (DIR: the export folder, default .)\n");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("zarncarbon %s\n", ZC_VERSION);
    return 0;
  }

  // Only words that start with "--" are options; the first other word is SPDIV.
  const char* spdivarg = nullptr;
  const char* playfile = nullptr;
  const char* imdengine = nullptr;
  const char* imddir = nullptr;
  for (int a = 1; a < argc; ++a) {
    if (std::strncmp(argv[a], "--", 2) != 0) {
      if (!spdivarg) spdivarg = argv[a];
    } else if (std::strcmp(argv[a], "--play") == 0) {
      if (a + 1 >= argc) {
        std::fprintf(stderr, "--play : a trajectory file must follow.\n");
        return -1;
      }
      playfile = argv[++a];
    } else if (std::strcmp(argv[a], "--imd") == 0) {
      if (a + 1 >= argc) {
        std::fprintf(stderr, "--imd : HOST:PORT must follow.\n");
        return -1;
      }
      imdengine = argv[++a];
      if (a + 1 < argc && std::strncmp(argv[a + 1], "--", 2) != 0) imddir = argv[++a];
    } else if (std::strcmp(argv[a], "--stay") == 0) {
      zc::rs.stay = 1;
    } else if (!zc::hudoption(argc, argv, a) && !zc::viewoption(argc, argv, a) &&
               !zc::recordoption(argc, argv, a) && !zc::shotoption(argc, argv, a)) {
      std::fprintf(stderr, "%s : unknown option; zarncarbon --help lists them.\n",
                   zc::printable(argv[a]).c_str());
      return -1;
    }
  }
  const char* title = argc > 0 && argv[0] ? argv[0] : "zarncarbon";
#ifndef _WIN32
  zc::requiredisplay(title); // Windows always has its desktop
#endif
  if (playfile) zc::big::playmain(playfile, title);
  if (imdengine) zc::big::imdmain(imdengine, imddir, title);
  zc::setpaths();
  zc::glparam(vs.Eyex, vs.Eyey, vs.Eyez);

  sim.spdiv = spdivarg ? leading_int(spdivarg) : 0;
  if (sim.spdiv <= 0) sim.spdiv = 4;
  // Finer spheres than this show nothing more in a 500-pixel window.
  if (sim.spdiv > zc::SPDIVMAX) {
    std::fprintf(stderr, "(spdiv %d is above %d: %d is used.)\n", sim.spdiv, zc::SPDIVMAX,
                 zc::SPDIVMAX);
    sim.spdiv = zc::SPDIVMAX;
  }

  zc::heaptune();
  auxInitDisplayMode(AUX_RGB | AUX_DOUBLE | AUX_DEPTH);
  auxInitPosition(370, 100, vs.xsize, vs.ysize);
  auxInitWindow(title);
  zc::glstate();

  sim.Ns = 0;
  vs.Intcalc = 1;
  zc::cmd0();
  zc::cmd1();
  zc::realdraw();
}
