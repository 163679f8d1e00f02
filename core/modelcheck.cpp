// The checks of a model's values, shared by the reader and the snapshot.
#include "modelcheck.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "glparam.h"
#include "modellimits.h"
#include "overlap.h"
#include "state.h"

namespace zc {

namespace {

// Sets why from the format; always false, for `return no(...)`.
bool no(std::string& why, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool no(std::string& why, const char* fmt, ...) {
  // A message longer than the buffer is cut to 255 characters and still ends in a null, so a long
  // format can lose its tail but never overruns.
  char b[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(b, sizeof b, fmt, ap);
  va_end(ap);
  why = b;
  return false;
}

} // namespace

bool checknmole(int n, std::string& why) {
  // Zero atoms and exactly NMAX both pass; the checks that loop over atoms rely on this bound.
  if (n < 0 || n > NMAX) return no(why, "Nmole %d is outside 0..%d.", n, NMAX);
  return true;
}

bool checkcell(double celx, double cely, double celz, std::string& why) {
  // Written as negated comparisons so that a NaN edge is refused here; it would slip through the
  // range test below, where both of its comparisons are false.
  if (!(celx > 0.0) || !(cely > 0.0) || !(celz > 0.0))
    return no(why, "a cell edge is not positive.");
  for (double e : {celx, cely, celz})
    if (e < EDGEMIN || e > EDGEMAX)
      return no(why, "cell edge %g m is outside %g..%g m.", e, EDGEMIN, EDGEMAX);
  return true;
}

bool checkdt(double dt, std::string& why) {
  // The negation refuses NaN as well as zero and negative steps; an infinite step falls to the
  // next test.
  if (!(dt > 0.0)) return no(why, "Dt %g is not positive.", dt);
  if (dt > DTMAX) return no(why, "Dt %g is above %g s.", dt, DTMAX);
  return true;
}

bool checkintervals(int nse, int nsg, std::string& why) {
  if (nse < 1) return no(why, "Nse %d is below 1.", nse);
  if (nsg < 50) return no(why, "Nsg %d is below 50.", nsg);
  return true;
}

bool checktarget(double temp, double dtemp, std::string& why) {
  // A NaN target gets past this line and is stopped by the next one, whose comparison is negated.
  // Zero kelvin passes.
  if (temp < 0.0) return no(why, "Temp %g is below 0 K.", temp);
  if (!(temp <= TEMPMAX)) return no(why, "Temp %g is above %g K.", temp, TEMPMAX);
  // The bound holds for heating and cooling alike, and a NaN ramp fails the negated comparison.
  if (!(std::fabs(dtemp) <= RAMPMAX))
    return no(why, "Dtemp %g is outside %g..%g K/s.", dtemp, -RAMPMAX, RAMPMAX);
  return true;
}

bool checkspecies(int atom, int spe, std::string& why) {
  if (spe != 1 && spe != 2 && spe != 4)
    return no(why, "atom %d: species code %d is not 1, 2 or 4.", atom, spe);
  return true;
}

bool checkposition(int atom, double x, double y, double z, double celx, double cely,
                   double celz, std::string& why) {
  const struct {
    char axis;
    double v, edge;
  } axes[] = {{'x', x, celx}, {'y', y, cely}, {'z', z, celz}};
  // All three coordinates are scaled by the x edge, so celx turns each into metres, while the
  // limit uses the axis's own edge. With celx 2e-9 and cely 4e-9, y = 1 lies 2e-9 m from the
  // centre, just on the face, and passes. NaN is refused.
  for (const auto& a : axes)
    if (!(std::fabs(a.v) * celx <= 0.5 * a.edge + OPENMARGIN))
      return no(why, "atom %d: %c %g lies more than %g m outside the cell.", atom, a.axis, a.v,
                OPENMARGIN);
  return true;
}

bool checkvelocity(const char* who, double vx, double vy, double vz, std::string& why) {
  // Squares are compared, which spares the root; a NaN component or a sum that overflows to
  // infinity fails the negated test.
  if (!(vx * vx + vy * vy + vz * vz < CLIGHT * CLIGHT))
    return no(why, "%s: the velocity is not below the speed of light.", who);
  return true;
}

bool checkatomnumber(const char* who, int atom, int nmole, std::string& why) {
  // With nmole 0 every number is refused, as no atom exists to refer to.
  if (atom < 1 || atom > nmole) return no(why, "%s: atom %d is outside 1..%d.", who, atom, nmole);
  return true;
}

bool checkgstep(int gstep, std::string& why) {
  // The run driver divides 50 by Gstep.
  if (gstep < 1 || gstep > 50) return no(why, "Gstep %d is outside 1..50.", gstep);
  return true;
}

bool checkfinite(const char* name, double v, std::string& why) {
  if (!std::isfinite(v)) return no(why, "%s is not a finite number.", name);
  return true;
}

// The minimum image sees only the nearest copy of each atom: a periodic edge
// must be at least twice the longest cutoff among the interactions that the
// species present can have (bonds of carbon, the 8.53 A term between the two
// carbon bodies, the copper terms).
bool checkedges(double unit, std::string& why) {
  const State& s = sim;
  bool has[NSPE] = {};
  // The species code is used as an index, so the codes must have been checked before; checkmodel
  // runs checkspecies over every atom first.
  for (int i = 0; i < s.Nmole; ++i) has[s.Ispe[i]] = true;
  const double rc2 = s.Rc2 * unit, rcljc = s.Rcljc * unit, rcljccu = s.Rcljccu * unit;
  double rc = 0.0;
  // With no atoms the cutoff stays 0 and every positive edge passes. The later lines can only
  // raise it.
  if (has[1] || has[2]) rc = rc2;
  if (has[1] && has[2] && rcljc > rc) rc = rcljc;
  if (has[4] && rcljccu > rc) rc = rcljccu;
  const struct {
    char axis;
    double edge;
    int flag;
  } edges[] = {{'x', s.Celx, s.Ipbcx}, {'y', s.Cely, s.Ipbcy}, {'z', s.Celz, s.Ipbcz}};
  // A flag of 0 marks a periodic axis; open axes have no images and are skipped. A cutoff of 8.53
  // A asks for an edge of at least 17.06 A, and an edge of exactly twice the cutoff passes.
  for (const auto& e : edges)
    if (e.flag == 0 && e.edge < 2 * rc)
      return no(why,
                "the periodic %c edge %.4f A is shorter than twice the %.4f A cutoff of the "
                "model.",
                e.axis, e.edge / s.AA, rc / s.AA);
  return true;
}

// Coincident atoms divide by zero in the force routine.
bool checkoverlaps(std::string& why) {
  const State& s = sim;
  // The edges are put in units of the x edge, like the stored positions: a cell of 2 by 4 by 6 nm
  // becomes 1, 2, 3. Celx must already be known to be positive.
  const Cell c{1.0, s.Cely / s.Celx, s.Celz / s.Celx, s.Ipbcx == 0, s.Ipbcy == 0, s.Ipbcz == 0};
  for (int i = 1; i < s.Nmole; ++i) {
    double d = 0.0;
    const int a = overlap(c, s.Celx, s.X[i], s.Y[i], s.Z[i], i, d);
    // A negative result means that no close atom was found; otherwise it is an index from 0, hence
    // the + 1 in the message.
    if (a >= 0)
      return no(why, "atoms %d and %d are %.4f A apart, closer than %g A.", a + 1, i + 1, d,
                MINSEP);
  }
  return true;
}

bool checkmodel(double eyex, double eyey, double eyez, std::string& file, std::string& why) {
  const State& s = sim;
  file = s.file3;
  // The count and the cell come first because the later checks loop up to Nmole and scale or
  // divide by Celx. At each stage file is set before the checks run, so an early return leaves the
  // right name in it.
  if (!checknmole(s.Nmole, why) || !checkcell(s.Celx, s.Cely, s.Celz, why) ||
      !checkdt(s.Dt, why) || !checkintervals(s.Nse, s.Nsg, why))
    return false;
  // The target is tested only when Iprob is positive; otherwise an odd Temp or Dtemp does not stop
  // the model.
  if (s.Iprob > 0 && !checktarget(s.Temp, s.Dtemp, why)) return false;
  // What the snapshot writes: velocities back in m/s.
  const double vfac = s.Tunit / s.Runit;
  file = s.file1;
  for (int i = 0; i < s.Nmole; ++i) {
    char who[32];
    std::snprintf(who, sizeof who, "atom %d", i + 1);
    // Stored velocities are divided by Tunit / Runit to give m/s: with Tunit 1e-12 and Runit 1e-9
    // the factor is 1e-3, and a stored 0.5 is 500 m/s.
    if (!checkspecies(i + 1, s.Ispe[i], why) ||
        !checkposition(i + 1, s.X[i], s.Y[i], s.Z[i], s.Celx, s.Cely, s.Celz, why) ||
        !checkvelocity(who, s.Vx[i] / vfac, s.Vy[i] / vfac, s.Vz[i] / vfac, why))
      return false;
  }
  // The edge check waits for the loop above, which has proved the species codes, and names file3
  // again, as the cell checks did.
  file = s.file3;
  if (!checkedges(s.Runit, why)) return false;
  file = s.file1;
  if (!checkoverlaps(why)) return false;
  file = s.file2;
  for (int k = 0; k < s.Nbound; ++k) {
    char who[32];
    std::snprintf(who, sizeof who, "boundary record %d", k + 1);
    if (!checkvelocity(who, s.Vbx[k] / vfac, s.Vby[k] / vfac, s.Vbz[k] / vfac, why))
      return false;
  }
  file = Glparamfile;
  const struct {
    const char* name;
    double v;
  } picture[] = {{"sphere0", s.sphere0}, {"stress0", s.stress0}, {"Eyex", eyex},
                 {"Eyey", eyey},         {"Eyez", eyez}};
  for (const auto& p : picture)
    if (!checkfinite(p.name, p.v, why)) return false;
  if (!checkgstep(s.Gstep, why)) return false;
  // A passing model names no file; why is left as the caller gave it.
  file.clear();
  return true;
}

} // namespace zc
