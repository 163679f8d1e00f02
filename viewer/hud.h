// The information layer over the picture: status line, key help, live plots,
// atom colouring and legend. Everything is off unless asked for; it reads the
// core's and the viewer's state after the frame's step and changes neither,
// and it prints nothing on the program's streams (but for a log that fails).
#pragma once

#include <cstdio>

namespace zc {

// The atom colourings the colouring key cycles through, in order.
enum Colouring { ColourPlain, ColourSpecies, ColourEnergy, ColourStress, NCOLOURING };

// The colour maps of the energy and pressure scales, in the order the map key
// cycles them: the layer's own, viridis with cool-warm, viridis with plain
// blue-white-red.
enum ColourMaps { MapsClassic, MapsUniform, MapsBwr, NMAPS };

// Frame steps the plots remember.
inline constexpr int HISTMAX = 4000;

struct History {
  double t[HISTMAX];      // simulated time, s
  double T[HISTMAX];      // temperature, K
  double target[HISTMAX]; // thermostat target, K; NaN with the thermostat off
  double E[HISTMAX];      // total energy, eV
  double Ep[HISTMAX];     // potential energy, eV
  double Ek[HISTMAX];     // kinetic energy, eV
  double P[HISTMAX];      // virial pressure, GPa
  int steps[HISTMAX];     // frame step of each sample
  int n = 0;              // samples held
  int head = 0;           // slot of the next sample
  int step = -1;          // frame step of the latest sample
};

struct HudState {
  bool status = false; // status line
  bool help = false;   // key table
  int helppage = 0;    // the key table's page shown
  int helppages = 1;   // pages it takes at the window's height, as last drawn
  bool plots = false;  // temperature and energy against time
  bool legend = false; // what the colours, boxes and axes mean
  bool panel = false;  // a translucent backing behind every text
  bool held = false;   // marks on the atoms the right button holds
  int colouring = ColourPlain;
  int plotset = 0;     // which pair of series the plots show (plotseries.h)
  int maps = MapsClassic;
  // The scale's ends held by the lock key instead of fitted to every frame;
  // changing the colouring lets go.
  bool locked = false;
  double lockedlo = 0.0, lockedhi = 1.0;

  History hist;

  // frame rate, measured over about half a second
  double fps = 0.0;
  double fps_since = -1.0; // s, start of the current count
  int fps_frames = 0;

  // Test hook: the layer's strings of every drawn frame go here.
  std::FILE* log = nullptr;
  const char* logpath = nullptr;
  long frames = 0;
};

extern HudState hud;

// The maps' names, as --colour-map takes them.
const char* mapsname(int maps);

// hudopts.cpp: --hud, --hud-log FILE, --colour-map NAME, --hud-panel and --hud-held at
// argv[a]; true when it was one of
// them (a then names the option's last word). A log that cannot be opened
// ends the program with one line and status -1.
bool hudoption(int argc, char** argv, int& a);
// The help lines of these options, for --help.
void hudusage(std::FILE* out);

// hudkeys.cpp: key handlers; they only change the layer's state.
void StatusToggle();
void HelpToggle();
void HelpPage(); // the key table's next page
void PlotToggle();
void LegendToggle();
void ColourCycle();
void MapCycle();
void RangeLock();

// hudcolour.cpp: the colour each atom is drawn in this frame (the viewer's
// own colset1 in the plain colouring). paintatoms fixes the scale once per
// frame, after the frame's step.
void paintatoms();
const float* atomcolour(int atom);
// The value the scale runs over in the energy and stress colourings (eV,
// GPa) and its ends this frame.
double atomvalue(int colouring, int atom);
void colourrange(double* lo, double* hi);
// The scale's colour at u in [0, 1] (RGBA), in the chosen maps.
void scalecolour(int colouring, double u, float* rgba);
// The species colouring's colours: first-body carbon, second-body carbon, copper.
extern const float speciescolour[3][4];

// hud.cpp: the model-view, projection and viewport the atoms were drawn
// with, for placing marks on them (before overlay::begin).
// (dx, dy: the drag's displacement drawn atoms are moved by, drawing units).
void picturematrices(double* mv, double* pr, int* vp, float dx = 0.0f, float dy = 0.0f);
// Once per frame, last thing before the buffers are swapped: records
// the history and draws whatever part of the layer is on.
void hudframe();
// The part of the window the layer leaves free, in pixels from the top left
// (x0, y0, x1, y1): the whole window while it is off.
void hudfree(float* rect);

} // namespace zc
