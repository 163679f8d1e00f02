// The recording keeps only whole frames: each frame is flushed on its own, and
// a failed write (a full disk, a file-size limit) cuts the file back to the
// frames before it and ends the recording, while the viewer runs on.
#include "record.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "auxkit.h"
#include "core.h"
#include "coresource.h"
#include "hud.h"
#include "hudplot.h"
#include "plotlog.h"
#include "printable.h"
#include "trajectory.h"

namespace zc {

namespace fs = std::filesystem;

Recording rec;

namespace {

// Numbered names from 001 up to this, as the images and snapshots have.
constexpr int kNumberMax = 999;


long long tell(std::FILE* f) {
#ifdef _WIN32
  return _ftelli64(f);
#else
  return ftello(f);
#endif
}

// A file-size limit then fails the write instead of killing the viewer.
void keep_alive_on_limit() {
#ifndef _WIN32
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

std::string shown(const std::string& p) { return printable(p); }

// The first name of prefix NNN suffix that no file holds; empty when none is left.
std::string freename(const char* prefix, const char* suffix) {
  for (int k = 1; k <= kNumberMax; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%03d%s", prefix, k, suffix);
    std::error_code ec;
    if (!fs::exists(name, ec) && !ec) return name;
  }
  return std::string();
}

bool open_recording(const char* mode) {
  errno = 0;
  rec.f = std::fopen(rec.path.c_str(), mode);
  if (!rec.f) return false;
  keep_alive_on_limit();
  std::fseek(rec.f, 0, SEEK_END);
  rec.good = tell(rec.f);
  if (rec.good < 0) rec.good = 0;
  rec.from = -1;
  return true;
}

void startline() {
  if (rec.every == 1)
    std::fprintf(stderr, "(Recording the trajectory to %s: every frame step.)\n",
                 shown(rec.path).c_str());
  else
    std::fprintf(stderr, "(Recording the trajectory to %s: every %d frame steps.)\n",
                 shown(rec.path).c_str(), rec.every);
}

// Ends the recording after a failed write; what the file keeps is whole.
void lost(int err) {
  std::fclose(rec.f);
  rec.f = nullptr;
  std::error_code ec;
  fs::resize_file(rec.path, static_cast<std::uintmax_t>(rec.good), ec);
  std::fprintf(stderr, "%s : write error (%s); the recording stops, whole frames kept: %ld.\n",
               shown(rec.path).c_str(), std::strerror(err ? err : EIO), rec.frames);
}

bool finite_frame() {
  const State& s = sim;
  if (!std::isfinite(s.Times) || !std::isfinite(s.Ep)) return false;
  const double* per[] = {s.X,   s.Y,   s.Z,   s.Vx,  s.Vy,  s.Vz,  s.Fx,  s.Fy,
                         s.Fz,  s.Epi, s.Sxx, s.Syy, s.Szz, s.Syz, s.Szx, s.Sxy};
  for (const double* a : per)
    for (int i = 0; i < s.Nmole; ++i)
      if (!std::isfinite(a[i])) return false;
  return true;
}

void writeframe(int step) {
  if (!finite_frame()) {
    std::fclose(rec.f);
    rec.f = nullptr;
    std::fprintf(stderr,
                 "%s : a number is not finite at frame step %d; the recording stops, whole "
                 "frames kept: %ld.\n",
                 shown(rec.path).c_str(), step, rec.frames);
    return;
  }
  errno = 0;
  const bool ok = write_xyz_frame(rec.f, step) && std::fflush(rec.f) == 0;
  if (!ok || std::ferror(rec.f)) {
    lost(errno);
    return;
  }
  // A pipe has no position: nothing to cut back there.
  const long long at = tell(rec.f);
  if (at >= 0) rec.good = at;
  ++rec.frames;
}

// At every exit of the viewer: the trajectory closed, the plots written. A
// file lost at this point makes the exit status 255.
bool atend() {
  bool failed = false;
  if (rec.f) {
    errno = 0;
    if (std::fclose(rec.f) != 0) {
      std::fprintf(stderr, "%s : write error (%s).\n", shown(rec.path).c_str(),
                   std::strerror(errno ? errno : EIO));
      failed = true;
    }
    rec.f = nullptr;
  }
  if (!rec.plotpath.empty()) {
    std::string why;
    if (writeplotlog(hud.hist, rec.plotpath.c_str(), why)) {
      std::fprintf(stderr, "(Plots written to %s: %d frame steps.)\n", shown(rec.plotpath).c_str(),
                   hud.hist.n);
    } else {
      std::fprintf(stderr, "%s : not written (%s).\n", shown(rec.plotpath).c_str(), why.c_str());
      failed = true;
    }
  }
  return !failed;
}

[[noreturn]] void badoption(const char* what, const char* arg) {
  std::fprintf(stderr, "%s : %s\n", printable(arg).c_str(), what);
  std::exit(-1);
}

const char* value(int argc, char** argv, int& a) {
  if (a + 1 >= argc) {
    std::fprintf(stderr, "%s : needs a value.\n", argv[a]);
    std::exit(-1);
  }
  return argv[++a];
}

} // namespace

bool recordoption(int argc, char** argv, int& a) {
  const char* opt = argv[a];
  if (std::strcmp(opt, "--record") == 0) {
    const char* path = value(argc, argv, a);
    if (rec.f) std::fclose(rec.f);
    rec.path = path;
    rec.named = true;
    if (!open_recording("w"))
      badoption((std::string("cannot be written (") + std::strerror(errno) + ").").c_str(), path);
    return true;
  }
  if (std::strcmp(opt, "--record-every") == 0) {
    const char* v = value(argc, argv, a);
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(v, &end, 10);
    if (end == v || *end != '\0' || errno == ERANGE || n < 1 || n > INT_MAX)
      badoption("is not a frame-step count (--record-every takes 1 or more).", v);
    rec.every = static_cast<int>(n);
    return true;
  }
  if (std::strcmp(opt, "--record-plots") == 0) {
    const char* path = value(argc, argv, a);
    // Found out now rather than at the end of the run.
    const std::string tmp = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f)
      badoption((std::string("cannot be written (") + std::strerror(errno) + ").").c_str(), path);
    std::fclose(f);
    std::remove(tmp.c_str());
    rec.plotpath = path;
    keep_alive_on_limit();
    return true;
  }
  return false;
}

void recordusage(std::FILE* out) {
  std::fprintf(out,
               "  --record FILE    record the run's trajectory as extended XYZ from the start\n"
               "                   (D stops and starts it again)\n"
               "  --record-every N record every N-th frame step (1 when not given)\n"
               "  --record-plots FILE\n"
               "                   write the plotted series as CSV when the program ends\n"
               "                   (P writes them at once)\n");
}

void recordframe() {
  if ((rec.f || !rec.plotpath.empty()) && !rec.endhook) {
    rec.endhook = true;
    auxExitFunc(atend);
    if (rec.f) startline();
  }
  if (!rec.f) return;
  const int step = static_cast<int>(coresource.step());
  if (step == rec.last) return;
  rec.last = step;
  if (rec.from < 0) rec.from = step;
  if ((step - rec.from) % rec.every == 0) writeframe(step);
}

void stepdone() {
  recordhistory(hud.hist);
  recordframe();
}

void RecordToggle() {
  if (rec.f) {
    errno = 0;
    const bool ok = std::fflush(rec.f) == 0 && !std::ferror(rec.f);
    if (!ok) {
      lost(errno);
      return;
    }
    std::fclose(rec.f);
    rec.f = nullptr;
    std::fprintf(stderr, "(Recording stopped: %ld frames in %s.)\n", rec.frames,
                 shown(rec.path).c_str());
    return;
  }
  // A named file goes on where it stopped; otherwise a new numbered one.
  const char* mode = "a";
  if (!rec.named) {
    rec.path = freename("record", ".xyz");
    if (rec.path.empty()) {
      std::fprintf(stderr, "(Recording not started: record001.xyz to record%03d.xyz all exist.)\n",
                   kNumberMax);
      return;
    }
    rec.frames = 0;
    rec.last = -1;
    mode = "w";
  }
  if (!open_recording(mode)) {
    std::fprintf(stderr, "%s : cannot be written (%s); the recording does not start.\n",
                 shown(rec.path).c_str(), std::strerror(errno ? errno : EIO));
    return;
  }
  if (!rec.endhook) {
    rec.endhook = true;
    auxExitFunc(atend);
  }
  startline();
}

void PlotsSave() {
  std::string path = rec.plotpath;
  if (path.empty()) path = freename("plots", ".csv");
  if (path.empty()) {
    std::fprintf(stderr, "(Plots not written: plots001.csv to plots%03d.csv all exist.)\n",
                 kNumberMax);
    return;
  }
  keep_alive_on_limit();
  std::string why;
  if (writeplotlog(hud.hist, path.c_str(), why))
    std::fprintf(stderr, "(Plots written to %s: %d frame steps.)\n", shown(path).c_str(),
                 hud.hist.n);
  else
    std::fprintf(stderr, "%s : not written (%s).\n", shown(path).c_str(), why.c_str());
}

} // namespace zc
