// The live-engine mode: frames from an IMD client, the spring pull sent to
// the engine as forces, the engine's pause and transmission rate on keys.
// Everything from the engine reaches this thread only as a whole, checked
// frame (the client's reader thread does the reading); a fault ends the
// connection with one line, and R connects again.
#include "imdview.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "auxkit.h"
#include "capture.h"
#include "fitview.h"
#include "framecap.h"
#include "imdclient.h"
#include "imdsource.h"
#include "lammpsdata.h"
#include "play.h"
#include "playstate.h"
#include "pointer.h"
#include "printable.h"
#include "pull.h"
#include "spring.h"
#include "steer.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc::big {

namespace {

const float kTether[3] = {0.2f, 1.0f, 1.0f};

// The connection to the engine, the pull and the loop's pace: what the
// engine source holds. The key handlers and the functions below reach it
// through iv().
struct ImdView {
  std::string host, port, where;
  LammpsData data;
  ImdSource* source = nullptr; // owned by the player's state
  std::unique_ptr<ImdClient> client;
  ImdFrame frame;
  bool reported = false; // the connection's end has been said
  int trate = IMD_TRATE_START;
  bool paused = false;

  // A connection being made on a thread of its own, so that the window never
  // waits for an engine.
  std::thread connecting;
  std::atomic<bool> connected{false};
  std::unique_ptr<ImdClient> next;
  bool opened = false;

  // The pull.
  bool pullmode = false, group = false, holding = false;
  std::vector<int> held;     // the atoms the spring holds
  std::vector<float> sent;   // what was sent last for them
  double anchor[3] = {0, 0, 0}, target[3] = {0, 0, 0}, total[3] = {0, 0, 0};
  bool pulling = false;      // a force is on

  // The loop's pace.
  bool fresh = false;                        // something to draw since the last turn
  std::chrono::steady_clock::time_point turned; // the spring's last turn
};

// The engine source's own, while it exists.
ImdView* live = nullptr;
ImdView& iv() { return *live; }

int version() { return iv().client ? iv().client->session().version : 0; }
bool running() { return iv().client && iv().client->state() == ImdClient::State::Running; }
int minrate() { return version() >= 3 ? 1 : 2; }

// The trate of the export's fix imd, when DIR/in.lmp has one.
int scripttrate(const std::string& dir) {
  std::ifstream in(dir + "/in.lmp");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string fix, id, group, style;
    if (!(w >> fix >> id >> group >> style) || fix != "fix" || style != "imd") continue;
    std::string word;
    while (w >> word)
      if (word == "trate") {
        long v = 0;
        if (w >> v && v >= 2 && v <= IMD_TRATE_MAX) return static_cast<int>(v);
      }
  }
  return IMD_TRATE_START;
}

void sayconnected() {
  const ImdSession& s = iv().client->session();
  std::fprintf(stderr, "(Connected to %s: IMD version %d, %s-endian, %d atoms, a frame every %d steps.)\n",
               printable(iv().where.c_str()).c_str(), s.version, s.big ? "big" : "little", s.natoms,
               iv().trate);
}

// After a connection is made: the rate the pull's scale is computed with.
void started() {
  iv().reported = false;
  iv().paused = false;
  if (iv().trate < minrate()) iv().trate = minrate();
  iv().client->trate(iv().trate);
  sayconnected();
}

void clearpull() {
  if (iv().pulling && running()) {
    // An explicit zero for the atoms let go, then no forces at all.
    std::vector<float> zero(3 * iv().held.size(), 0.0f);
    iv().client->send_forces(iv().held.data(), zero.data(), static_cast<int>(iv().held.size()));
    iv().client->send_forces(nullptr, nullptr, 0);
  }
  iv().pulling = false;
  iv().sent.clear();
  for (double& t : iv().total) t = 0;
}

void release() {
  const bool was = iv().holding;
  clearpull();
  iv().holding = false;
  iv().held.clear();
  if (was) std::fprintf(stderr, "(Spring released.)\n");
}

// The end of a connection, said once; true when said now.
bool watch() {
  if (!iv().client || iv().reported || iv().client->state() != ImdClient::State::Failed)
    return false;
  iv().reported = true;
  iv().pulling = false;
  std::fprintf(stderr, "%s; R connects again.\n", iv().client->error().c_str());
  return true;
}

// True when a connection being made has come to its end, either way.
bool reconnected() {
  if (!iv().opened || !iv().connected.load()) return false;
  iv().connecting.join();
  iv().opened = false;
  iv().connected = false;
  if (iv().next->state() != ImdClient::State::Running) {
    std::fprintf(stderr, "%s\n", iv().next->error().c_str());
    iv().next.reset();
    return true;
  }
  iv().client = std::move(iv().next);
  started();
  return true;
}

void Reconnect() {
  if (iv().opened) {
    std::fprintf(stderr, "(Connecting to %s already.)\n", printable(iv().where.c_str()).c_str());
    return;
  }
  if (running()) {
    std::fprintf(stderr, "(Connected to %s already.)\n", printable(iv().where.c_str()).c_str());
    return;
  }
  release();
  iv().client.reset();
  std::fprintf(stderr, "(Connecting to %s.)\n", printable(iv().where.c_str()).c_str());
  iv().next = std::make_unique<ImdClient>();
  iv().next->notify(auxWake);
  iv().opened = true;
  iv().connected = false;
  ImdClient* c = iv().next.get();
  const int n = static_cast<int>(iv().data.natoms);
  std::atomic<bool>* done = &iv().connected;
  iv().connecting = std::thread([c, n, done, host = iv().host, port = iv().port] {
    c->open(host, port, n);
    *done = true;
    auxWake();
  });
}

void Pause() {
  if (!running()) {
    std::fprintf(stderr, "(Not connected: R connects.)\n");
  } else if (iv().paused) {
    std::fprintf(stderr, "(The engine is paused already.)\n");
  } else if (iv().client->pause()) {
    iv().paused = true;
    std::fprintf(stderr, "(Engine paused.)\n");
  }
}

void Continue() {
  if (!running()) {
    std::fprintf(stderr, "(Not connected: R connects.)\n");
  } else if (!iv().paused) {
    std::fprintf(stderr, "(The engine runs already.)\n");
  } else if (version() >= 3 ? iv().client->resume() : iv().client->pause()) {
    // Version 2 has one message that toggles.
    iv().paused = false;
    std::fprintf(stderr, "(Engine running.)\n");
  }
}

void Toggle() { iv().paused ? Continue() : Pause(); }

void setrate(int r) {
  r = r < minrate() ? minrate() : r > IMD_TRATE_MAX ? IMD_TRATE_MAX : r;
  if (r != iv().trate && running()) iv().client->trate(r);
  if (r != iv().trate) iv().sent.clear(); // the scale changed: send again
  iv().trate = r;
  if (r == 1)
    std::fprintf(stderr, "(Transmission rate: a frame every step.)\n");
  else
    std::fprintf(stderr, "(Transmission rate: a frame every %d steps.)\n", r);
}

void Faster() { setrate(iv().trate / 2); }
void Slower() { setrate(iv().trate * 2); }

void PullMode() {
  iv().pullmode = !iv().pullmode;
  release();
  if (iv().pullmode)
    std::fprintf(stderr, "(Right button pulls with a spring: stiffness %10.3e eV/A^2.)\n", spring.k);
  else
    std::fprintf(stderr, "(Right button picks.)\n");
}

void Single() {
  iv().group = false;
  std::fprintf(stderr, "(Single mode: the spring holds the atom.)\n");
}

void Group() {
  iv().group = true;
  std::fprintf(stderr, "(Group mode: the spring holds the atoms of the picked atom's type by their centre.)\n");
}

// After the pick: in the pull mode, the spring takes the picked atom or its type.
void press() {
  if (!iv().pullmode || ps.picked < 0) return;
  const int a = static_cast<int>(ps.picked);
  iv().held.clear();
  if (iv().group) {
    const auto& type = iv().source->types();
    for (int i = 0; i < static_cast<int>(type.size()); ++i)
      if (type[i] == type[a]) iv().held.push_back(i);
  } else {
    iv().held.push_back(a);
  }
  iv().holding = true;
  iv().sent.clear();
  if (iv().group)
    std::fprintf(stderr, "(Spring pulls the %zu atoms of type %d by their centre: stiffness %10.3e eV/A^2.)\n",
                 iv().held.size(), iv().source->types()[a], spring.k);
  else
    std::fprintf(stderr, "(Spring pulls atom %d: stiffness %10.3e eV/A^2.)\n", a, spring.k);
}

// The spring's forces for this frame, sent when they differ from the last
// (the engine keeps a set until it gets another).
void pull() {
  if (!iv().holding || !running()) return;
  const frames::Frame& f = *ps.shown;
  steeranchor(f.pos.data(), iv().source->masses().data(), iv().held, iv().anchor);
  double a[3], p[3], mv[16];
  for (int k = 0; k < 3; ++k) a[k] = (iv().anchor[k] - ps.centre[k]) * DRAWUNITS;
  int x, y;
  auxGetMouseLoc(&x, &y);
  if (!pointerplane(a, x, y, mv, p)) return;
  for (int k = 0; k < 3; ++k) iv().target[k] = p[k] / DRAWUNITS + ps.centre[k];
  std::vector<float> out;
  steerforces(iv().source->masses().data(), iv().held, iv().anchor, iv().target, spring.k,
              imd_force_scale(version(), iv().trate), iv().total, out);
  iv().pulling = true;
  if (out == iv().sent) return;
  if (iv().client->send_forces(iv().held.data(), out.data(), static_cast<int>(iv().held.size())))
    iv().sent.swap(out);
}

void marks() {
  if (!iv().holding) return;
  double a[3], t[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = (iv().anchor[k] - ps.centre[k]) * DRAWUNITS;
    t[k] = (iv().target[k] - ps.centre[k]) * DRAWUNITS;
  }
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glLineWidth(2.0f);
  glColor3fv(kTether);
  glBegin(GL_LINES);
  glVertex3dv(a);
  glVertex3dv(t);
  glEnd();
  glPopAttrib();
}

void statustext(const FrameSource& src, char (*out)[160]) {
  char step[32] = "--";
  if (src.step() >= 0) std::snprintf(step, sizeof step, "%lld", src.step());
  const char* state = iv().opened ? "connecting" : running() ? (iv().paused ? "paused" : "running")
                                                            : "disconnected";
  const double rate = iv().client ? iv().client->rate() : 0;
  char force[64] = "pull off";
  if (iv().pulling)
    std::snprintf(force, sizeof force, "pull %.3g eV/A on %zu atom%s",
                  std::sqrt(iv().total[0] * iv().total[0] + iv().total[1] * iv().total[1] +
                            iv().total[2] * iv().total[2]),
                  iv().held.size(), iv().held.size() == 1 ? "" : "s");
  else if (iv().pullmode)
    std::snprintf(force, sizeof force, "pull ready (k %.3g eV/A^2)", spring.k);
  char fps[32] = "-- fps";
  if (ps.fps > 0) std::snprintf(fps, sizeof fps, "%.0f fps", ps.fps);
  std::snprintf(out[0], 160, "%lld atoms  step %s  received %.0f frames/s  %s  %s", src.atoms(),
                step, rate, state, fps);
  std::snprintf(out[1], 160, "%s  %s  trate %d  %s v%d", force, iv().group ? "group" : "single",
                iv().trate, printable(iv().where.c_str()).c_str(), version());
}

const PlayKey keys[] = {
    {' ', Toggle, "space", "pause / continue the engine"},
    {'z', Pause, "z", "pause the engine"},
    {'x', Continue, "x", "continue the engine"},
    {'F', Faster, "F", "frames twice as often (trate halved)"},
    {'S', Slower, "S", "frames half as often (trate doubled)"},
    {'R', Reconnect, "R", "connect again after the connection ended"},
    {'m', PullMode, "m", "right button: pull with a spring / pick"},
    {'j', Softer, "j", "spring stiffness halved"},
    {'J', Stiffer, "J", "spring stiffness doubled"},
    {'g', Single, "g", "the spring holds the atom"},
    {'h', Group, "h", "the spring holds the atoms of its type by their centre"},
};
constexpr int NKEYS = sizeof keys / sizeof keys[0];

using Clock = std::chrono::steady_clock;

// While atoms are held and no frame comes, the spring still follows the
// pointer at this many frames a second (an engine that is paused or slow).
constexpr int kHeldFps = 30;
constexpr auto kHeldEvery = std::chrono::milliseconds(1000 / kHeldFps);

// A running engine as the frames' source: its newest frame, pulled with the
// spring. A frame is drawn only when something came: an engine frame, the
// end or the start of a connection, or, while atoms are held, the spring's
// next turn; the client's reader and the connecting thread wake the loop.
class EngineSource : public BigSource {
public:
  EngineSource() { live = &state_; }
  ~EngineSource() override { live = nullptr; }
  EngineSource(const EngineSource&) = delete;
  EngineSource& operator=(const EngineSource&) = delete;

  void advance() override {
    state_.fresh = reconnected();
    if (state_.client && state_.client->latest(state_.frame)) {
      state_.source->take(state_.frame);
      ps.shown = state_.source->newest();
      state_.fresh = true;
    }
    state_.fresh |= watch();
    const auto now = Clock::now();
    if (state_.holding && (state_.fresh || now - state_.turned >= kHeldEvery)) state_.fresh = true;
    if (!state_.fresh) return;
    state_.turned = now;
    pull();
  }
  bool due() const override { return state_.fresh; }
  int wakein() const override {
    if (!state_.holding) return -1;
    const auto left = state_.turned + kHeldEvery - Clock::now();
    return static_cast<int>(std::max<long long>(
        0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
  }
  unsigned steering() const override { return SteerRun | SteerSpring | SteerRate; }
  void statuslines(char (*out)[160]) const override { statustext(*this, out); }
  int keyrows(const char** input, const char** effect, int k) const override {
    return big::keyrows(keys, NKEYS, input, effect, k);
  }
  void bind() override { bindkeys(keys, NKEYS); }
  void marks() const override { big::marks(); }
  void press() override { big::press(); }
  void release() override { big::release(); }

private:
  ImdView state_;
};

bool onexit() {
  if (!live) return true;
  if (iv().connecting.joinable()) iv().connecting.join();
  if (iv().client) iv().client->close(); // the engine then waits for another client
  return true;
}

} // namespace

void imdmain(const char* hostport, const char* dir, const char* progname) {
  const std::string hp = hostport;
  // HOST:PORT, the host in brackets when it holds colons (an IPv6 address).
  std::size_t colon = hp.rfind(':');
  std::string host = colon == std::string::npos ? "" : hp.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string port = colon == std::string::npos ? "" : hp.substr(colon + 1);
  if (host.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
    std::fprintf(stderr, "--imd %s : HOST:PORT must follow, as in --imd localhost:5678.\n",
                 printable(hostport).c_str());
    std::exit(-1);
  }
  auto engine = std::make_unique<EngineSource>();
  iv().host = host;
  iv().port = port;
  iv().where = hp;
  std::string err;
  const std::string d = dir ? dir : ".";
  if (!readlammpsdata(d + "/data.lmp", IMD_MAXATOMS, iv().data, err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    std::exit(-1);
  }
  iv().trate = scripttrate(d);
  iv().client = std::make_unique<ImdClient>();
  iv().client->notify(auxWake);
  if (!iv().client->open(iv().host, iv().port, static_cast<int>(iv().data.natoms))) {
    std::fprintf(stderr, "%s\n", iv().client->error().c_str());
    std::exit(-1);
  }
  // The toolkit's exit handler, which also runs where exit ends the process at once (Win32).
  auxExitFunc(onexit);
  started();
  auto source = std::make_unique<ImdSource>(iv().data);
  iv().source = source.get();
  showsource(std::move(source), std::move(engine), progname, vs.xsize, vs.ysize);
  playloop();
}

} // namespace zc::big
