// The large-model path's state: the frames and the source they come through
// (a trajectory or an engine), the frame on screen and the picture's
// choices. One instance; the key handlers only change it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "atomgrid.h"
#include "framesource.h"
#include "impostor.h"
#include "kindstyle.h"
#include "source.h"

namespace zc::big {

// Playing speeds in frames per second; 0: as fast as frames are read.
inline constexpr double SPEEDS[] = {0.5, 1, 2, 5, 10, 20, 50, 0};
inline constexpr int NSPEEDS = sizeof SPEEDS / sizeof SPEEDS[0];

// A source of frames from outside the core, drawn by the large-model path:
// the frame on screen is ps.shown, of the frames in ps.traj. The impostors,
// the grid and the fit read that frame's arrays whole (millions of atoms);
// everything else asks the source. Besides the frame it writes its own
// status lines, lists and binds its own keys, draws its own marks over the
// atoms (in drawing coordinates) and hears the right button after the pick.
class BigSource : public FrameSource {
public:
  long long index() const override;
  long long step() const override;
  double time() const override;
  long long atoms() const override;
  void position(long long a, double* r) const override;
  void drawpos(long long a, double* d) const override;
  int kind(long long a) const override;
  std::string kindname(int k) const override;
  double value(long long a) const override;
  bool cell(double* origin, double (*edge)[3], bool* periodic) const override;

  virtual void statuslines(char (*out)[160]) const = 0;
  // The rows of its keys and then the view keys, from row k on: the next k, -1 past the end.
  virtual int keyrows(const char** input, const char** effect, int k) const = 0;
  virtual void bind() = 0;
  virtual void marks() const {}
  virtual void press() {}
  virtual void release() {}
  // After advance: whether the loop draws a frame now. A source that says
  // no lets the loop sleep until an event, auxWake, or wakein() ms from now
  // (-1: no time of its own).
  virtual bool due() const { return true; }
  virtual int wakein() const { return -1; }
};

struct PlayState {
  std::unique_ptr<frames::Source> traj;
  std::unique_ptr<BigSource> source;
  std::shared_ptr<const frames::Frame> shown; // the frame on screen

  int colouring = 0; // 0: by species; q + 1: by quantity q
  bool bonds = false, status = true, legend = true, help = false;
  long long picked = -1;

  double centre[3] = {0, 0, 0}; // angstrom: the drawing origin
  std::vector<KindStyle> styles;

  // What was last sent to GL and the grid over it.
  std::shared_ptr<const frames::Frame> drawn;
  bool stale = true;   // the colours must be made again (a pick, a colouring)
  long long serial = 0; // counts what prepare made
  std::vector<float> xyzr;
  std::vector<std::uint8_t> rgba;
  double lo = 0, hi = 0; // the colour scale's ends
  AtomGrid grid;
  long long gridded = -1; // serial the grid is of
  std::vector<std::uint32_t> pairs;
  long long bonded = -1;
  Impostors spheres;

  // The last frame's matrices and viewport, for picking.
  double mv[16] = {}, proj[16] = {};
  int view[4] = {0, 0, 0, 0};

  double fps = 0, fps_since = -1;
  int fps_frames = 0;
  char statusshown[2][160] = {}; // the status lines last drawn
};

extern PlayState ps;

// play.cpp
void PlayDraw();
struct PlayKey {
  int code;
  void (*key)();
  const char* input;  // null: a row the one before stands for
  const char* effect;
};
// The keys that look at the frames, whatever their source: bonds, overlays,
// capture, frame cap and the view; a mode's own keys come before them.
extern const PlayKey viewkeys[];
extern const int NVIEWKEYS;
// The rows of a mode's keys and then the view keys, from row k on: the next k, -1 past the end.
int keyrows(const PlayKey* own, int nown, const char** input, const char** effect, int k);
void bindkeys(const PlayKey* own, int nown);
// playdraw.cpp: the atoms' drawing data for the frame on screen, when stale
void prepare();
void gridnow(); // the grid over the frame on screen, when stale
// The corners of the source's cell in drawing coordinates (corner v is the
// origin plus the edges of v's bits); false without a cell.
bool cellcorners(double (*c)[3]);
// The drawing coordinates of the frame's atom a.
void drawpos(const frames::Frame& f, long long a, double* d);
// playfit.cpp
void fitplay(bool quiet);
// playpick.cpp
void PlayPick();

} // namespace zc::big
