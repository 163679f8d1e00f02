// The viewer's long options and the window shapes they lead to.
#include "viewopts.h"

#include <cstdlib>
#include <cstring>

#include "printable.h"
#include "runstate.h"
#include "viewstate.h"

namespace zc {

// Reads the viewer's long options and works out what the window's shape does to the picture.
// viewoption takes one option at a time, storing flags in vo, the window size in vs and the
// frame-rate cap in rs. The functions at the end read those values whenever they are called, so a
// resized window is followed without further bookkeeping.
ViewOptions vo;

namespace {

// A window smaller than this has no room for the picture; a larger one than
// this no screen shows whole.
constexpr int kSizeMin = 100;
constexpr int kSizeMax = 8192;

[[noreturn]] void bad(const char* option, const char* what) {
  std::fprintf(stderr, "%s : %s\n", option, what);
  std::exit(-1);
}

// Steps a onto the value, so the caller's loop goes on behind it. The next word is taken whatever
// it looks like, even another option.
const char* value(int argc, char** argv, int& a) {
  if (a + 1 >= argc) bad(argv[a], "needs a value.");
  return argv[++a];
}

// "WxH", both whole numbers in range, nothing after.
bool parsesize(const char* text, int& w, int& h) {
  char* end = nullptr;
  const long lw = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* second = end + 1;
  const long lh = std::strtol(second, &end, 10);
  if (end == second || *end != '\0') return false;
  // Checked while still long, so a number too big for int is refused rather than cut; strtol's
  // result on overflow is out of range as well. w and h are written only once both numbers have
  // passed.
  if (lw < kSizeMin || lw > kSizeMax || lh < kSizeMin || lh > kSizeMax) return false;
  w = static_cast<int>(lw);
  h = static_cast<int>(lh);
  return true;
}

} // namespace

bool viewoption(int argc, char** argv, int& a) {
  const char* o = argv[a];
  if (std::strcmp(o, "--size") == 0) {
    const char* v = value(argc, argv, a);
    if (!parsesize(v, vs.xsize, vs.ysize)) {
      std::fprintf(stderr, "--size %s : needs WIDTHxHEIGHT, each %d to %d pixels.\n",
                   printable(v).c_str(), kSizeMin, kSizeMax);
      std::exit(-1);
    }
    return true;
  }
  if (std::strcmp(o, "--keep-aspect") == 0) {
    vo.keepaspect = true;
    return true;
  }
  if (std::strcmp(o, "--fps") == 0) {
    const char* v = value(argc, argv, a);
    // Compared as text, so "060" is refused although it equals 60. What is stored is the index
    // into FRAMECAPS, not the rate.
    for (int k = 0; k < NFRAMECAPS; ++k) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", FRAMECAPS[k]);
      if (std::strcmp(v, text) == 0) {
        rs.cap = k;
        return true;
      }
    }
    std::fprintf(stderr,
                 "--fps %s : needs one of the caps of the r key: 0 (none), 60, 30, 10, 2.\n",
                 printable(v).c_str());
    std::exit(-1);
  }
  if (std::strcmp(o, "--fit") == 0) {
    vo.fit = true;
    return true;
  }
  if (std::strcmp(o, "--idle-wait") == 0) {
    vo.idlewait = true;
    return true;
  }
  if (std::strcmp(o, "--wheel-to-pointer") == 0) {
    vo.wheelpointer = true;
    return true;
  }
  // a is unchanged here, so the caller can still try the word as something else.
  return false;
}

// The default size and the caps are written out in the text; they have to be kept in step with
// ViewState and FRAMECAPS by hand.
void viewusage(std::FILE* out) {
  std::fprintf(out,
               "  --size WxH       open the window at W x H pixels (500x500 without)\n"
               "  --keep-aspect    the picture keeps its shape when the window is not square\n"
               "  --fps N          start with the frame-rate cap N of the r key (60, 30, 10, 2)\n"
               "  --fit            start with the view the f key gives\n"
               "  --idle-wait      draw nothing while paused and nothing changes\n"
               "  --wheel-to-pointer\n"
               "                   the mouse wheel zooms towards the point under the pointer\n");
}

// Works on a copy: the pan edges in vs stay as they are, and widening about the centre keeps the
// pan. With edges -20 to 20, a 1000x500 window has a = 2 and shows x from -40 to 40; a 500x1000
// one has a = 0.5 and shows y from -40 to 40.
void shownvolume(float* v) {
  v[0] = vs.panx1;
  v[1] = vs.panx2;
  v[2] = vs.pany1;
  v[3] = vs.pany2;
  if (!vo.keepaspect || vs.xsize <= 0 || vs.ysize <= 0) return;
  const double a = static_cast<double>(vs.xsize) / vs.ysize;
  const double cx = (v[0] + v[1]) / 2.0, hx = (v[1] - v[0]) / 2.0;
  const double cy = (v[2] + v[3]) / 2.0, hy = (v[3] - v[2]) / 2.0;
  // Widened, never narrowed: the volume the Parts name stays in sight.
  if (a >= hx / hy) {
    v[0] = static_cast<float>(cx - hy * a);
    v[1] = static_cast<float>(cx + hy * a);
  } else {
    v[2] = static_cast<float>(cy - hx / a);
    v[3] = static_cast<float>(cy + hx / a);
  }
}

// 1.0 without the option, so the picture then stretches with the window.
double shownaspect() {
  if (!vo.keepaspect || vs.xsize <= 0 || vs.ysize <= 0) return 1.0;
  return static_cast<double>(vs.xsize) / vs.ysize;
}

void viewunitspan(float& across, float& up) {
  across = static_cast<float>(vs.xsize);
  up = static_cast<float>(vs.ysize);
  if (!vo.keepaspect) return;
  // shownvolume leaves the shorter side its 40 units and widens the other, so the shorter side
  // gives the scale for both: in a 1000x500 window 500 pixels make 40 units, 12.5 pixels each.
  const float side = across < up ? across : up;
  across = up = side;
}

} // namespace zc
