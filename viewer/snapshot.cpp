// A snapshot is a model directory of the current moment: positions and
// velocities as they are now, the run parameters in effect (the thermostat
// mode and target as the keys left them, atoms inserted since the start),
// groups, boundary records and picture settings. Doubles are written with
// the shortest digits that read back as the same double.
#include "snapshot.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core.h"
#include "modelcheck.h"
#include "trajectory.h"
#include "viewstate.h"

namespace zc {

namespace fs = std::filesystem;

SnapshotState snapshots;

namespace {

// The shortest text that reads back as the same double.
struct Num {
  char text[32];
  explicit Num(double v) {
    const auto r = std::to_chars(text, text + sizeof text - 1, v);
    *r.ptr = '\0';
  }
};

// One output file; the first failure is kept with the file's name.
class Out {
public:
  Out(const fs::path& path, std::string& why) : path_(path), why_(why) {
    f_ = std::fopen(path.string().c_str(), "w");
    if (!f_) fail(errno);
  }
  ~Out() {
    if (f_) std::fclose(f_);
  }
  std::FILE* file() { return f_; }
  bool ok() const { return why_.empty(); }
  void put(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (!f_ || !ok()) return;
    va_list ap;
    va_start(ap, fmt);
    const int r = std::vfprintf(f_, fmt, ap);
    va_end(ap);
    if (r < 0) fail(errno);
  }
  void check(bool good) {
    if (!good && ok()) fail(errno);
  }
  // Closes the file; false when anything failed.
  bool close() {
    if (f_) {
      if (std::ferror(f_) && ok()) fail(errno);
      if (std::fclose(f_) != 0 && ok()) fail(errno);
      f_ = nullptr;
    }
    return ok();
  }

private:
  void fail(int err) {
    if (!ok()) return;
    why_ = path_.string() + " : " + std::strerror(err ? err : EIO);
  }
  fs::path path_;
  std::string& why_;
  std::FILE* f_ = nullptr;
};

bool write_fort3(const fs::path& d, std::string& why) {
  const State& s = sim;
  Out o(d / "fort3", why);
  o.put("%d Nmole\n", s.Nmole);
  o.put("%s %s %s Celx,Y,Z\n", Num(s.Celx).text, Num(s.Cely).text, Num(s.Celz).text);
  o.put("%d %d %d IpbcX,Y,Z\n", s.Ipbcx, s.Ipbcy, s.Ipbcz);
  o.put("%s Dt\n", Num(s.Dt).text);
  o.put("%d %d %d Nstep,Nse,Nsg\n", s.Nstep, s.Nse, s.Nsg);
  const int mode = static_cast<int>(s.Iprob);
  o.put("%d Iprob\n", mode);
  if (mode > 0) o.put("%s %s Temp,Dtemp\n", Num(s.Temp).text, Num(s.Dtemp).text);
  return o.close();
}

bool write_fort1(const fs::path& d, std::string& why) {
  const State& s = sim;
  Out o(d / "fort1", why);
  for (int i = 0; i < s.Nmole; ++i)
    o.put("%d %d %s %s %s\n", i + 1, s.Ispe[i], Num(s.X[i]).text, Num(s.Y[i]).text,
          Num(s.Z[i]).text);
  // The reader multiplies by this factor; dividing by it gives back the
  // velocity held.
  const double vfac = s.Tunit / s.Runit;
  for (int i = 0; i < s.Nmole; ++i)
    o.put("%s %s %s\n", Num(s.Vx[i] / vfac).text, Num(s.Vy[i] / vfac).text,
          Num(s.Vz[i] / vfac).text);
  return o.close();
}

bool write_fort12(const fs::path& d, std::string& why) {
  const State& s = sim;
  Out o(d / "fort12", why);
  o.put("%d\n", s.Kkv);
  for (int g = 0; g < s.Kkv; ++g) {
    o.put("%d\n", s.Kvmax[g]);
    for (int m = 0; m < s.Kvmax[g]; ++m)
      o.put(m % 10 == 9 || m + 1 == s.Kvmax[g] ? "%d\n" : "%d ", s.Nkv[g * NGMEM + m] + 1);
  }
  return o.close();
}

bool write_fort2(const fs::path& d, std::string& why) {
  const State& s = sim;
  Out o(d / "fort2", why);
  const double vfac = s.Tunit / s.Runit;
  for (int k = 0; k < s.Nbound; ++k)
    o.put("%d %d %d %d %s %s %s\n", s.Ibound[k] + 1, s.Ibx[k], s.Iby[k], s.Ibz[k],
          Num(s.Vbx[k] / vfac).text, Num(s.Vby[k] / vfac).text, Num(s.Vbz[k] / vfac).text);
  return o.close();
}

// The list of shown atoms goes out when the model came with one, or when it
// no longer shows every atom in order.
bool has_showlist() {
  const State& s = sim;
  std::error_code ec;
  if (fs::exists("data/fort13", ec)) return true; // looked at, not opened
  if (s.Nshow != s.Nmole) return true;
  for (int i = 0; i < s.Nshow; ++i)
    if (s.Ishow[i] != i) return true;
  return false;
}

bool write_fort13(const fs::path& d, std::string& why) {
  const State& s = sim;
  Out o(d / "fort13", why);
  o.put("%d\n", s.Nshow);
  for (int i = 0; i < s.Nshow; ++i)
    o.put(i % 10 == 9 || i + 1 == s.Nshow ? "%d\n" : "%d ", s.Ishow[i]);
  return o.close();
}

bool write_param(const fs::path& d, double ex, double ey, double ez, std::string& why) {
  const State& s = sim;
  Out o(d / "param", why);
  o.put("%s\n%s\n%s %s %s\n%d\n", Num(s.sphere0).text, Num(s.stress0).text, Num(ex).text,
        Num(ey).text, Num(ez).text, s.Gstep);
  return o.close();
}

bool write_xyz(const fs::path& d, std::string& why) {
  Out o(d / "snapshot.xyz", why);
  if (o.file()) o.check(write_xyz_frame(o.file(), sim.Ns > 0 ? sim.Ns - 1 : 0));
  return o.close();
}

// A model with a lost number cannot be read back.
bool finite_state() {
  const State& s = sim;
  for (int i = 0; i < s.Nmole; ++i) {
    const double v[6] = {s.X[i], s.Y[i], s.Z[i], s.Vx[i], s.Vy[i], s.Vz[i]};
    for (double x : v)
      if (!std::isfinite(x)) return false;
  }
  return std::isfinite(s.Temp);
}

bool taken(const fs::path& p) {
  std::error_code ec;
  const auto st = fs::symlink_status(p, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

} // namespace

bool writesnapshot(double ex, double ey, double ez, std::string& dir, std::string& why) {
  why.clear();
  if (!finite_state()) {
    why = "a position, velocity or the target temperature is not finite";
    return false;
  }
  // What the reader would refuse is not saved as a model.
  std::string file, reason;
  if (!checkmodel(ex, ey, ez, file, reason)) {
    why = file + " would be refused: " + reason;
    if (!why.empty() && why.back() == '.') why.pop_back();
    return false;
  }
  fs::path top;
  for (;;) {
    char name[32];
    std::snprintf(name, sizeof name, "snapshot%03d", snapshots.counter);
    top = name;
    if (!taken(top)) {
      std::error_code ec;
      // Made here, or found made by someone else since the look: then the next name.
      if (fs::create_directory(top, ec)) break;
      if (ec && ec != std::errc::file_exists) {
        why = top.string() + " : " + ec.message();
        return false;
      }
    }
    if (snapshots.counter == INT_MAX) {
      why = "snapshot directory : no free name";
      return false;
    }
    ++snapshots.counter;
  }
  dir = top.string();
  const fs::path data = top / "data";
  std::error_code ec;
  bool ok = fs::create_directory(data, ec);
  if (!ok) why = data.string() + " : " + (ec ? ec.message() : "cannot be made");
  ok = ok && write_fort3(data, why) && write_fort1(data, why) && write_fort12(data, why) &&
       write_fort2(data, why) && write_param(data, ex, ey, ez, why) &&
       (!has_showlist() || write_fort13(data, why)) && write_xyz(top, why);
  if (!ok) {
    fs::remove_all(top, ec);
    return false;
  }
  if (snapshots.counter < INT_MAX) ++snapshots.counter;
  return true;
}

void SaveSnapshot() {
  std::string dir, why;
  if (!writesnapshot(vs.Eyex, vs.Eyey, vs.Eyez, dir, why)) {
    std::fprintf(stderr, "(Snapshot not saved: %s; nothing kept.)\n", why.c_str());
    return;
  }
  const State& s = sim;
  std::fprintf(stderr,
               "(Snapshot saved: %s/data/fort3, fort1, fort12, fort2, param%s and "
               "%s/snapshot.xyz at frame step %d; not carried: the integrator's history, "
               "the stress average and the frame count, which start afresh.)\n",
               dir.c_str(), has_showlist() ? ", fort13" : "", dir.c_str(), s.Ns > 0 ? s.Ns - 1 : 0);
}

} // namespace zc
