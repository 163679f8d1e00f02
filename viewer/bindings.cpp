// Every key and mouse button of the user interface, in the order they are
// bound; the same table prints the help.
#include "bindings.h"

#include "auxkit.h"
#include "bigshot.h"
#include "capture.h"
#include "core.h"
#include "fitview.h"
#include "framecap.h"
#include "hud.h"
#include "inspect.h"
#include "periodic.h"
#include "plotseries.h"
#include "pull.h"
#include "record.h"
#include "snapshot.h"
#include "trackball.h"
#include "viewer.h"
#include "viewopts.h"

namespace zc {

namespace {

// Mouse handlers ignore their event record and read the pointer themselves.
template <void (*F)()>
void onmouse(AUX_EVENTREC*) {
  // F is a template argument, so each handler gets a plain function of its own that fits the
  // table's mouse column, with no object or stored pointer behind it.
  F();
}

// Gives Capture the plain form without arguments that the key column takes, as BigShot has it
// already.
void SaveImage() { Capture(); }

// One row is either a key or a mouse event. With button 0, code is a key and key is the handler;
// otherwise code is AUX_MOUSEDOWN or AUX_MOUSEUP and mouse is the handler. The other pointer is
// nullptr, and realdraw picks by button alone, so a row with the wrong column filled would
// register a null handler.
struct Binding {
  int button;    // 0 for a key
  int code;      // key code, or mouse event
  AUXKEYPROC key;
  AUXMOUSEPROC mouse;
  const char* input;
  const char* effect;
};

// A new row here is enough to bind an input and to list it in --help and the help rows. Key codes
// tell capitals from small letters: c saves the window, C makes the large capture. Two mouse
// events stand twice, the right button's release (MoveOff, PullOff) and the left button's press
// (DragOn, Inspect), and both rows of each are registered. A row has no field for modifier keys,
// so the Ctrl of the Inspect row is only text here and the event bound is the plain left press.
const Binding table[] = {
    {AUX_RIGHTBUTTON, AUX_MOUSEDOWN, nullptr, onmouse<MoveOn>, "right button press",
     "pick the atom under the pointer and drag it (or its group)"},
    {AUX_RIGHTBUTTON, AUX_MOUSEUP, nullptr, onmouse<MoveOff>, "right button release",
     "drop the dragged atom"},
    {AUX_LEFTBUTTON, AUX_MOUSEDOWN, nullptr, onmouse<DragOn>, "left button press",
     "rotate the model while held (by the pointer's offset)"},
    {AUX_LEFTBUTTON, AUX_MOUSEUP, nullptr, onmouse<DragOff>, "left button release",
     "stop rotating"},
    {0, 'g', Single, nullptr, "g", "single mode: a drag moves the atom alone"},
    {0, 'h', Mix, nullptr, "h", "group mode: a drag moves the atom's group"},
    {0, 'i', ModelSpinInit, nullptr, "i", "reset rotation, zoom and pan; orthographic view"},
    {0, 'l', ScaleUp, nullptr, "l", "zoom in by 1.5"},
    {0, 'k', ScaleDown, nullptr, "k", "zoom out by 2/3"},
    {0, AUX_RIGHT, Righttrans, nullptr, "right arrow", "pan: the picture moves left"},
    {0, AUX_LEFT, Lefttrans, nullptr, "left arrow", "pan: the picture moves right"},
    {0, AUX_UP, Uptrans, nullptr, "up arrow", "pan: the picture moves down"},
    {0, AUX_DOWN, Downtrans, nullptr, "down arrow", "pan: the picture moves up"},
    {0, 'o', Ortho, nullptr, "o", "orthographic projection"},
    {0, 'p', Perspective, nullptr, "p", "perspective projection"},
    {0, 'c', SaveImage, nullptr, "c", "save the window as imageNNN.tif"},
    {0, 'y', Tempfree, nullptr, "y", "thermostat off"},
    {0, 'Y', Tempfix, nullptr, "Y", "thermostat on"},
    {0, 'b', Heating, nullptr, "b", "heat: velocities x 2, target temperature x 4"},
    {0, 'B', Quenching, nullptr, "B", "quench: velocities x 0.5, target temperature x 0.25"},
    {0, 'w', ShadeMode, nullptr, "w", "toggle flat and smooth shading"},
    {0, 'u', StressOn, nullptr, "u", "toggle the atomic stress ellipsoids"},
    {0, 't', StatusToggle, nullptr, "t", "status line: step, time, temperature, energies, modes"},
    {0, 'e', PlotToggle, nullptr, "e", "live plots of temperature and total energy"},
    {0, 'v', LegendToggle, nullptr, "v", "legend: axes, cell indicator, highlight, stress colour"},
    {0, 'a', ColourCycle, nullptr, "a", "atom colours: as usual, species, energy, pressure"},
    {0, 'T', HelpToggle, nullptr, "T", "show or hide this table of keys"},
    {0, 'G', HelpPage, nullptr, "G", "this table's next page, when it takes more than one"},
    {AUX_MIDDLEBUTTON, AUX_MOUSEDOWN, nullptr, onmouse<NewAtom>, "middle button press",
     "insert a carbon atom under the pointer"},
    {0, 's', CalcStart, nullptr, "s", "start the calculation"},
    {0, 'x', CalcContinue, nullptr, "x", "continue the calculation"},
    {0, 'z', CalcStop, nullptr, "z", "pause the calculation"},
    {0, 'Q', ForcedQuit, nullptr, "Q", "quit at once, without the timing report"},
    {0, 'd', SaveSnapshot, nullptr, "d",
     "save the model as it is now in snapshotNNN/ (data/ and snapshot.xyz)"},
    {0, 'r', FrameCap, nullptr, "r", "frame-rate cap: none, 60, 30, 10, 2 per second, in turn"},
    {0, 'n', StepFrame, nullptr, "n", "one frame step while paused (pauses a running calculation)"},
    {0, 'f', FitView, nullptr, "f", "centre the view on the atoms and zoom to fit them"},
    {0, 'm', PullMode, nullptr, "m", "right button: pull with a spring / drag (toggle)"},
    {0, 'j', Softer, nullptr, "j", "spring stiffness / 2"},
    {0, 'J', Stiffer, nullptr, "J", "spring stiffness x 2"},
    {AUX_RIGHTBUTTON, AUX_MOUSEUP, nullptr, onmouse<PullOff>, "right button release",
     "in spring mode: the spring lets go"},
    {0, 'I', ImagesToggle, nullptr, "I", "neighbouring periodic images, faded, on / off"},
    {AUX_LEFTBUTTON, AUX_MOUSEDOWN, nullptr, onmouse<Inspect>, "Ctrl + left button",
     "print the atom under the pointer: index, species, position, speed, energy, pressure"},
    {0, 'R', TrackballToggle, nullptr, "R",
     "left button: trackball (the model follows the pointer) / turn by offset"},
    {0, 'D', RecordToggle, nullptr, "D", "record the trajectory (extended XYZ): start / stop"},
    {0, 'P', PlotsSave, nullptr, "P", "save the plotted series as CSV"},
    {0, 'E', PlotCycle, nullptr, "E",
     "plots: T and Etot, Epot and Ekin, pressure and T, in turn"},
    {0, 'C', BigShot, nullptr, "C",
     "save the model without the layer, larger (--shot-scale), as shotNNN.tif"},
    {0, 'A', MapCycle, nullptr, "A",
     "colour maps: as usual, viridis + cool-warm, viridis + blue-white-red"},
    {0, 'K', RangeLock, nullptr, "K", "hold the colour scale's ends / fit them to every frame"},
};

// The rows after the table's.
const HelpRow extra[] = {
    {"mouse wheel", "zoom in (away from you) / out, as l and k"},
    {"Escape", "quit at once, silently"},
    {"closing the window", "the same"},
};

// Taken from the arrays, so the counts follow when rows are added or removed; as int they compare
// with helprow's k without mixing signed and unsigned.
constexpr int ntable = sizeof table / sizeof table[0];
constexpr int nextra = sizeof extra / sizeof extra[0];

} // namespace

// The bound for helprow: valid rows are 0 to helprows() - 1. With the 50 rows of table and the 3
// of extra it is 53.
int helprows() { return ntable + nextra; }

// Joins the two arrays into one numbering. Row 49 is the last of table, the K key; row 50 becomes
// extra[0], the mouse wheel; row 52 is the last. The range is not checked, so the caller must stay
// below helprows(). The row is returned by value and its strings are literals, so the pointers
// stay good for the whole run.
HelpRow helprow(int k) {
  if (k < ntable) return HelpRow{table[k].input, table[k].effect};
  return extra[k - ntable];
}

// Everything is registered before auxMainLoop takes over, with ModelDraw as its drawing function
// and ModelSpin for idle time. The wheel has a call of its own and no row in table, which is why
// its help text stands in extra.
void realdraw() {
  auxIdleFunc(ModelSpin);
  auxReshapeFunc(ReshapeWindow);
  auxWheelFunc(WheelZoom);
  // Goes through the rows in their written order, so of two rows for the same event the upper one
  // is registered first.
  for (const Binding& b : table) {
    if (b.button)
      auxMouseFunc(b.button, b.code, b.mouse);
    else
      auxKeyFunc(b.code, b.key);
  }
  auxMainLoop(ModelDraw);
}

// Prints from constant tables and the other modules' option texts, and touches neither the model
// nor a window in the code here. The options come first and the keys last, under one blank line.
void usage(std::FILE* out) {
  // This text is itself the format string and has no arguments, so a percent sign added to it must
  // be doubled.
  std::fprintf(out,
               "usage: zarncarbon [OPTION]... [SPDIV]\n"
               "       zarncarbon --help | --version\n"
               "\n"
               "Interactive molecular dynamics of carbon nanostructures. The model is read\n"
               "from data/ in the working directory: fort3 (run parameters), fort1 (atoms),\n"
               "fort12 (groups), fort2 (boundary conditions), fort13 (atoms to show,\n"
               "optional) and param (graphics parameters). SPDIV is the number of latitude\n"
               "bands of every atom sphere (4 when missing, zero or negative; at most 64).\n"
               "The run starts paused: s starts it. With --stay the end of the run pauses\n"
               "with the last frame on screen instead of closing the window (Escape or Q\n"
               "quits). The spring of the m mode starts at 1 eV/A^2 (1/64 to 64).\n"
               "\n");
  // These three print the options of their own modules; --shot-scale and --stay are written out
  // below them.
  hudusage(out);
  viewusage(out);
  recordusage(out);
  // The upper limit comes from SHOTSCALEMAX, but the 4 is plain text and has to be changed
  // together with shotscale's initial value.
  std::fprintf(out, "  --shot-scale K   C captures K times the window's size (1 to %d, 4 when not\n"
                    "                   given)\n", SHOTSCALEMAX);
  std::fprintf(out, "  --stay           at the end of the run pause with the last frame on screen\n");
  std::fprintf(out, "\n");
  // Uses the same numbering as other callers of helprow, so the bound inputs come first and the
  // wheel, Escape and closing the window end the list.
  for (int k = 0; k < helprows(); ++k) {
    const HelpRow r = helprow(k);
    // The inputs are padded to 21 columns; the longest, "right button release", has 20. A longer
    // one would not be cut but would push its effect out of line.
    std::fprintf(out, "  %-21s %s\n", r.input, r.effect);
  }
}

} // namespace zc
