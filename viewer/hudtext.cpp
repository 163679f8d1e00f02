// The status line's text, formatted from the core's and the viewer's state.
#include "hudtext.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core.h"
#include "coresource.h"
#include "finite.h"
#include "runstate.h"
#include "spring.h"
#include "viewstate.h"

namespace zc {

namespace {

// One number, or "--" when it is not finite: a blown-up run shows no NaN.
struct Num {
  // The text lives inside the object, so a temporary Num in an argument list stays valid until
  // that snprintf has returned. Don't keep its text pointer past the statement.
  char text[32];
  Num(const char* fmt, double v) {
    if (std::isfinite(v))
      std::snprintf(text, sizeof text, fmt, v);
    else
      std::snprintf(text, sizeof text, "--");
  }
};

} // namespace

// The magnitude picks the unit, so negative times work too: 2.5e-13 s gives "250.000 fs" and
// 2.5e-12 s gives "2.5000 ps". Exactly 1e-12 s already counts as ps.
void formattime(double t, char* out, int size) {
  if (!std::isfinite(t))
    std::snprintf(out, size, "-- fs");
  else if (std::fabs(t) < 1e-12)
    std::snprintf(out, size, "%.3f fs", t * 1e15);
  else
    std::snprintf(out, size, "%.4f ps", t * 1e12);
}

void statuslines(double fps, char (*out)[HUDLINE]) {
  const State& s = sim;
  const int step = static_cast<int>(coresource.step());
  // The first true test wins: a finished run says so even when its energies are not finite, and
  // lost numbers are reported ahead of a plain pause.
  const char* run = s.Ns > s.Nstep       ? "finished"
                    : !finite_energies() ? "paused, numbers lost"
                    : vs.Intcalc         ? "paused"
                                         : "running";
  char t[32];
  formattime(s.Times, t, sizeof t);
  char rate[40];
  if (fps > 0.0)
    std::snprintf(rate, sizeof rate, "%.1f fps", fps);
  else
    std::snprintf(rate, sizeof rate, "-- fps");
  // Appended behind the rate already in the buffer, with only the room left passed on, as in "59.9
  // fps (cap 60)". A cap of 0 adds nothing.
  if (FRAMECAPS[rs.cap] > 0)
    std::snprintf(rate + std::strlen(rate), sizeof rate - std::strlen(rate), " (cap %d)",
                  FRAMECAPS[rs.cap]);
  std::snprintf(out[0], HUDLINE, "step %d/%d  t %s  %s  %s", step, s.Nstep, t, run, rate);

  const Num T("%.3f", s.Tcur), target("%.3f", s.Temp);
  // Iprob selects the wording: 0 or less is off, exactly 2 is a ramp at Dtemp, and other values
  // read as a fixed target.
  if (s.Iprob <= 0.0)
    std::snprintf(out[1], HUDLINE, "T %s K  thermostat off (target %s K)", T.text, target.text);
  else if (s.Iprob == 2.0)
    std::snprintf(out[1], HUDLINE, "T %s K  target %s K ramp %s K/s", T.text, target.text,
                  Num("%.3g", s.Dtemp).text);
  else
    std::snprintf(out[1], HUDLINE, "T %s K  target %s K fixed", T.text, target.text);

  const double ep = s.Ep / s.EV, ek = s.Ek / s.EV, et = (s.Ep + s.Ek) / s.EV;
  // An empty model divides by 1, which avoids a division by zero in the per atom line.
  const double n = s.Nmole > 0 ? s.Nmole : 1;
  std::snprintf(out[2], HUDLINE, "Epot %s  Ekin %s  Etot %s eV", Num("%.4f", ep).text,
                Num("%.4f", ek).text, Num("%.4f", et).text);
  std::snprintf(out[3], HUDLINE, "per atom: Epot %s  Ekin %s  Etot %s eV", Num("%.5f", ep / n).text,
                Num("%.5f", ek / n).text, Num("%.5f", et / n).text);
  char grab[48];
  // Pull mode takes precedence over a drag. The dropped count belongs to the current drag, since
  // MoveOn sets it back to 0 and ModelMove counts it up.
  if (rs.pull)
    std::snprintf(grab, sizeof grab, "spring %s k %.3g eV/A^2", vs.SIGN ? "group" : "single",
                  spring.k);
  else if (vs.Move && rs.dropped)
    std::snprintf(grab, sizeof grab, "drag %s, %d moves dropped", vs.SIGN ? "group" : "single",
                  rs.dropped);
  else
    std::snprintf(grab, sizeof grab, "drag %s", vs.SIGN ? "group" : "single");
  std::snprintf(out[4], HUDLINE, "%d atoms  %s  %s  stress %s   T: keys",
                static_cast<int>(coresource.atoms()), grab,
                vs.O_P ? "perspective" : "ortho", vs.STRESS ? "off" : "on");
}

} // namespace zc
