// The player's start, the trajectory's source with its keys, and the frame
// loop of every source from outside the core. The view keys and the mouse
// are the viewer's own handlers over the viewer's view state; the playing
// keys take keys the viewer leaves free, and s, x, z and n mean in playing
// what they mean for a calculation: start, continue, pause, one step.
#include "play.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "auxkit.h"
#include "capture.h"
#include "fitview.h"
#include "framecap.h"
#include "playstate.h"
#include "printable.h"
#include "trajectory.h"
#include "viewer.h"
#include "viewopts.h"
#include "viewstate.h"

namespace zc::big {

PlayState ps;

namespace {

using Clock = std::chrono::steady_clock;

// A trajectory as the frames' source: the playing moves through its frames.
class PlaySource : public BigSource {
public:
  long long want = 0;     // the frame asked for
  bool announce = false;  // say which frame it is once it shows
  bool refetch = false;   // read the frame on screen again
  bool playing = false;
  int speed = 4;          // into SPEEDS
  Clock::time_point since = Clock::now(); // when the frame on screen came

  void advance() override;
  // --idle-wait: while paused with no frame to fetch, nothing new to draw.
  bool due() const override {
    return !vo.idlewait || playing || want != ps.shown->index || refetch;
  }
  unsigned steering() const override { return SteerRun | SteerSeek; }
  void statuslines(char (*out)[160]) const override;
  int keyrows(const char** input, const char** effect, int k) const override;
  void bind() override;
};

PlaySource& pl() { return static_cast<PlaySource&>(*ps.source); }

long long frames() { return ps.traj->count(); }

const char* speedtext(char* buf, int size) {
  if (SPEEDS[pl().speed] == 0)
    std::snprintf(buf, size, "as fast as the frames are read");
  else
    std::snprintf(buf, size, "%g frames per second", SPEEDS[pl().speed]);
  return buf;
}

// Asks for frame k; it shows once read, and then says so.
void go(long long k) {
  const long long n = frames();
  if (k < 0) k = 0;
  if (k >= n) k = n - 1;
  pl().want = k;
  pl().announce = true;
}

void pause() {
  pl().playing = false;
  std::fprintf(stderr, "(Paused at frame %lld.)\n", ps.shown->index);
}

void Play() {
  if (pl().playing) {
    std::fprintf(stderr, "(Playing already.)\n");
    return;
  }
  if (ps.shown->index + 1 >= frames() && ps.traj->indexed()) pl().want = 0; // from the start again
  pl().playing = true;
  pl().since = Clock::now();
  char s[64];
  std::fprintf(stderr, "(Playing from frame %lld, %s.)\n", pl().want, speedtext(s, sizeof s));
}

void Pause() {
  if (!pl().playing) {
    std::fprintf(stderr, "(Paused already.)\n");
    return;
  }
  pause();
}

void Toggle() {
  if (pl().playing)
    pause();
  else
    Play();
}

void Next() {
  if (pl().playing) pl().playing = false;
  go(pl().want + 1);
}

void Previous() {
  if (pl().playing) pl().playing = false;
  go(pl().want - 1);
}

void First() { go(0); }

void Last() { go(frames() - 1); }

void setspeed(int k) {
  pl().speed = k < 0 ? 0 : k >= NSPEEDS ? NSPEEDS - 1 : k;
  char s[64];
  std::fprintf(stderr, "(Speed: %s.)\n", speedtext(s, sizeof s));
}

void Faster() { setspeed(pl().speed + 1); }

void Slower() { setspeed(pl().speed - 1); }

void Colours() {
  const int nq = static_cast<int>(ps.traj->quantities().size());
  ps.colouring = (ps.colouring + 1) % (nq + 1);
  ps.traj->choose(ps.colouring - 1);
  if (ps.colouring == 0)
    std::fprintf(stderr, "(Colours: by species.)\n");
  else
    std::fprintf(stderr, "(Colours: by %s.)\n",
                 printable(ps.traj->quantities()[ps.colouring - 1].c_str()).c_str());
  // The frame on screen is read again with the quantity's column.
  pl().want = ps.shown->index;
  pl().refetch = true;
}

void Bonds() {
  ps.bonds = !ps.bonds;
  std::fprintf(stderr, "(Bonds %s.)\n", ps.bonds ? "on" : "off");
}

void Status() { ps.status = !ps.status; }
void Legend() { ps.legend = !ps.legend; }
void Help() { ps.help = !ps.help; }
void Fit() { fitplay(false); }

void Reset() {
  vs.spin_x = vs.spin_y = vs.spin_lx = vs.spin_ly = 0.0f;
  fitplay(false);
}

void SaveImage() { Capture(); }

template <void (*F)()> void onmouse(AUX_EVENTREC*) { F(); }

const PlayKey keys[] = {
    {' ', Toggle, "space", "play / pause"},
    {'s', Play, "s", "play"},
    {'x', Play, "x", "play (continue)"},
    {'z', Pause, "z", "pause"},
    {'n', Next, "n", "next frame (pauses)"},
    {'N', Previous, "N", "previous frame (pauses)"},
    {'H', First, "H", "first frame"},
    {'E', Last, "E", "last frame found so far"},
    {'F', Faster, "F", "play faster"},
    {'S', Slower, "S", "play slower"},
    {'a', Colours, "a", "colours: by species, then by each per-atom column"},
};
constexpr int NKEYS = sizeof keys / sizeof keys[0];

} // namespace

// The keys that look at the frames, whatever their source.
const PlayKey viewkeys[] = {
    {'L', Bonds, "L", "bonds on / off"},
    {'t', Status, "t", "status line on / off"},
    {'v', Legend, "v", "legend on / off"},
    {'T', Help, "T", "this table on / off"},
    {'c', SaveImage, "c", "save the window as imageNNN.tif"},
    {'r', FrameCap, "r", "frame-rate cap: none, 60, 30, 10, 2 per second"},
    {'i', Reset, "i", "reset the rotation and fit the view"},
    {'f', Fit, "f", "fit the view to the frame"},
    {'l', ScaleUp, "l", "zoom in by 1.5"},
    {'k', ScaleDown, "k", "zoom out by 2/3"},
    {AUX_RIGHT, Righttrans, "arrows", "pan"},
    {AUX_LEFT, Lefttrans, nullptr, nullptr},
    {AUX_UP, Uptrans, nullptr, nullptr},
    {AUX_DOWN, Downtrans, nullptr, nullptr},
    {'o', Ortho, "o", "orthographic projection"},
    {'p', Perspective, "p", "perspective projection"},
    {'Q', ForcedQuit, "Q", "quit"},
};
const int NVIEWKEYS = sizeof viewkeys / sizeof viewkeys[0];

// Moves the playing on and takes the frame asked for once it is read.
void PlaySource::advance() {
  const auto now = Clock::now();
  if (playing && want == ps.shown->index) {
    const double s = SPEEDS[speed];
    const bool due = s == 0 || std::chrono::duration<double>(now - since).count() >= 1.0 / s;
    if (due) {
      if (want + 1 < frames()) {
        ++want;
      } else if (ps.traj->indexed()) {
        playing = false;
        std::fprintf(stderr, "(The last frame, %lld: paused.)\n", ps.shown->index);
      }
    }
  }
  if (want != ps.shown->index || refetch) {
    if (want >= frames()) want = frames() - 1;
    auto f = ps.traj->frame(want);
    if (f) {
      ps.shown = f;
      refetch = false;
      since = now;
      if (announce) {
        announce = false;
        char t[32] = "--";
        if (std::isfinite(f->time)) std::snprintf(t, sizeof t, "%g", f->time);
        std::fprintf(stderr, "(Frame %lld/%lld: step %lld, time %s, %lld atoms.)\n", f->index,
                     frames(), f->step, t, f->n);
      }
    }
  }
  if (playing) ps.traj->prefetch(want + 1);
}

namespace {

// While nothing else is drawn, the status line is looked at this often and
// drawn again when its text changed (a rate that falls, frames counted).
constexpr auto kStatusEvery = std::chrono::milliseconds(250);
Clock::time_point looked;

bool statuschanged(Clock::time_point now) {
  if (!ps.status || now - looked < kStatusEvery) return false;
  looked = now;
  char lines[2][160];
  ps.source->statuslines(lines);
  return std::strcmp(lines[0], ps.statusshown[0]) != 0 ||
         std::strcmp(lines[1], ps.statusshown[1]) != 0;
}

// Until the next look at the status line, or the source's own time.
int sleepms(Clock::time_point now) {
  int ms = 100;
  if (ps.status)
    ms = static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(looked + kStatusEvery - now).count());
  const int own = ps.source->wakein();
  if (own >= 0 && own < ms) ms = own;
  return ms < 1 ? 1 : ms;
}

void PlayIdle() {
  if (!framedue()) return;
  if (vs.Drag) rotateframe();
  ps.source->advance();
  const auto now = Clock::now();
  if (!vs.Drag && !ps.source->due() && !statuschanged(now)) {
    auxWaitEvent(sleepms(now));
    return;
  }
  PlayDraw();
}

void Press(AUX_EVENTREC*) {
  PlayPick();
  ps.source->press();
}

void Release(AUX_EVENTREC*) { ps.source->release(); }

} // namespace

int keyrows(const PlayKey* own, int nown, const char** input, const char** effect, int k) {
  const int n = nown + NVIEWKEYS;
  auto at = [&](int i) -> const PlayKey& { return i < nown ? own[i] : viewkeys[i - nown]; };
  while (k < n && !at(k).input) ++k;
  if (k >= n) return -1;
  *input = at(k).input;
  *effect = at(k).effect;
  return k + 1;
}

void PlaySource::statuslines(char (*out)[160]) const {
  char t[32] = "--";
  if (std::isfinite(time())) std::snprintf(t, sizeof t, "%g", time());
  char at[32] = "--";
  if (step() >= 0) std::snprintf(at, sizeof at, "%lld", step());
  std::snprintf(out[0], 160, "frame %lld/%lld%s  step %s  time %s  %lld atoms", index(),
                ps.traj->count(), ps.traj->indexed() ? "" : "+ (indexing)", at, t, atoms());
  char pace[32];
  if (SPEEDS[speed] == 0)
    std::snprintf(pace, sizeof pace, "as read");
  else
    std::snprintf(pace, sizeof pace, "%g/s", SPEEDS[speed]);
  char rate[32] = "-- fps";
  if (ps.fps > 0) std::snprintf(rate, sizeof rate, "%.0f fps", ps.fps);
  const std::string what = ps.colouring == 0 ? std::string("species")
                                             : printable(ps.traj->quantities()[ps.colouring - 1].c_str());
  std::snprintf(out[1], 160, "%s %s  %s  bonds %s  %s  %s",
                playing ? "playing" : "paused", pace, what.c_str(), ps.bonds ? "on" : "off",
                vs.O_P ? "perspective" : "ortho", rate);
}

int PlaySource::keyrows(const char** input, const char** effect, int k) const {
  return big::keyrows(keys, NKEYS, input, effect, k);
}

void PlaySource::bind() { bindkeys(keys, NKEYS); }

void bindkeys(const PlayKey* own, int nown) {
  for (int k = 0; k < nown; ++k) auxKeyFunc(own[k].code, own[k].key);
  for (const PlayKey& k : viewkeys) auxKeyFunc(k.code, k.key);
}

void playstart(const char* path, const char* progname, int width, int height) {
  std::string err;
  auto t = frames::Trajectory::open(path, err);
  if (!t) {
    std::fprintf(stderr, "%s\n", err.c_str());
    std::exit(-1);
  }
  std::fprintf(stderr, "(Playing %s: %lld atoms in the first frame.)\n",
               printable(path).c_str(), t->first()->n);
  showsource(std::move(t), std::make_unique<PlaySource>(), progname, width, height);
}

void showsource(std::unique_ptr<frames::Source> traj, std::unique_ptr<BigSource> source,
                const char* progname, int width, int height) {
  std::string err;
  ps.traj = std::move(traj);
  ps.source = std::move(source);
  ps.shown = ps.traj->first();
  const frames::Frame& f = *ps.shown;
  // The drawing origin: the cell's centre, or the middle of the first frame's atoms.
  if (f.cell) {
    for (int k = 0; k < 3; ++k)
      ps.centre[k] = f.origin[k] + 0.5 * (f.edge[0][k] + f.edge[1][k] + f.edge[2][k]);
  } else if (f.n > 0) {
    for (int k = 0; k < 3; ++k) {
      double lo = f.pos[k], hi = f.pos[k];
      for (long long a = 1; a < f.n; ++a) {
        lo = std::fmin(lo, f.pos[3 * a + k]);
        hi = std::fmax(hi, f.pos[3 * a + k]);
      }
      ps.centre[k] = 0.5 * (lo + hi);
    }
  }

  auxInitDisplayMode(AUX_RGB | AUX_DOUBLE | AUX_DEPTH);
  vs.xsize = width;
  vs.ysize = height;
  auxInitPosition(370, 100, width, height);
  auxInitWindow(progname);
  if (!ps.spheres.init(err)) {
    std::fprintf(stderr, "%s: cannot draw a trajectory: %s\n", printable(progname).c_str(),
                 err.c_str());
    std::exit(-1);
  }
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glEnable(GL_DEPTH_TEST);
  // The perspective view looks from in front of the fitted model.
  vs.Eyex = 0.0;
  vs.Eyey = 0.0;
  vs.Eyez = 60.0;
  fitplay(false);
}

void playmain(const char* path, const char* progname) {
  playstart(path, progname, vs.xsize, vs.ysize);
  playloop();
}

void playloop() {
  auxIdleFunc(PlayIdle);
  auxReshapeFunc(ReshapeWindow);
  auxWheelFunc(WheelZoom);
  auxMouseFunc(AUX_LEFTBUTTON, AUX_MOUSEDOWN, onmouse<DragOn>);
  auxMouseFunc(AUX_LEFTBUTTON, AUX_MOUSEUP, onmouse<DragOff>);
  auxMouseFunc(AUX_RIGHTBUTTON, AUX_MOUSEDOWN, Press);
  // Only a source that a spring can pull hears the button's release.
  if (ps.source->steering() & SteerSpring) auxMouseFunc(AUX_RIGHTBUTTON, AUX_MOUSEUP, Release);
  ps.source->bind();
  auxMainLoop(PlayDraw);
}

} // namespace zc::big
