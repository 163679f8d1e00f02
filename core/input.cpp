// Reads the model files: run parameters, coordinates and velocities, groups, boundary records,
// shown atoms.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core.h"
#include "crmath.h"
#include "modelcheck.h"
#include "tokens.h"

namespace zc {

namespace {

// Refuses the file with the reason of a check that failed.
void need(bool ok, const char* file, const std::string& why) {
  // The reason is passed through "%s", so a percent sign in it is not taken as a format. It is
  // bound by reference, so the text a check writes is seen here whichever argument the caller
  // evaluates first; a copy could be taken while it was still empty.
  if (!ok) fail(file, "%s", why.c_str());
}

// Each record is echoed before it is checked, so a refusal follows the values that caused it.
void read_param(Tokens& t) {
  State& s = sim;
  const char* f = t.path();
  std::string why;
  s.Nmole = t.geti("Nmole");
  t.label();
  std::fprintf(stderr, "%s %7d\n", "Nmole", s.Nmole);
  need(checknmole(s.Nmole, why), f, why);

  s.Celx = t.getd("Celx");
  s.Cely = t.getd("Cely");
  s.Celz = t.getd("Celz");
  t.label();
  std::fprintf(stderr, "%s %12.5e %12.5e %12.5e\n", "Celx,Y,Z", s.Celx, s.Cely, s.Celz);
  need(checkcell(s.Celx, s.Cely, s.Celz, why), f, why);

  s.Ipbcx = t.geti("IpbcX");
  s.Ipbcy = t.geti("IpbcY");
  s.Ipbcz = t.geti("IpbcZ");
  t.label();
  std::fprintf(stderr, "%s %3d %3d %3d\n", "IpbcX,Y,Z", s.Ipbcx, s.Ipbcy, s.Ipbcz);

  s.Dt = t.getd("Dt");
  t.label();
  std::fprintf(stderr, "%s %12.5e\n", "Dt", s.Dt);
  need(checkdt(s.Dt, why), f, why);

  s.Nstep = t.geti("Nstep");
  s.Nse = t.geti("Nse");
  s.Nsg = t.geti("Nsg");
  t.label();
  std::fprintf(stderr, "%s %7d %7d %7d\n", "Nstep,Nse,Nsg", s.Nstep, s.Nse, s.Nsg);
  need(checkintervals(s.Nse, s.Nsg, why), f, why);

  s.Iprob = static_cast<double>(t.geti("Iprob"));
  t.label();
  // With Iprob at 0 or below, no temperature record is read or checked, and Temp and Dtemp keep
  // what they held.
  if (s.Iprob > 0) {
    s.Temp = t.getd("Temp");
    s.Dtemp = t.getd("Dtemp");
    t.label();
    std::fprintf(stderr, "%s %12.5e %12.5e\n", "Temp,Dtemp", s.Temp, s.Dtemp);
    need(checktarget(s.Temp, s.Dtemp, why), f, why);
  }
}

// Needs Nmole and the cell from read_param. The file holds all positions first, then all
// velocities.
void read_coord(Tokens& t) {
  State& s = sim;
  std::string why;
  for (int i = 0; i < s.Nmole; ++i) {
    char what[64];
    std::snprintf(what, sizeof what, "the entry of atom %d", i + 1);
    // The entry's leading integer is read and dropped: an atom's index is its place in the file,
    // whatever number is written there.
    t.geti(what);
    int spe = t.geti(what);
    need(checkspecies(i + 1, spe, why), t.path(), why);
    s.Ispe[i] = spe;
    s.X[i] = t.getd(what);
    s.Y[i] = t.getd(what);
    s.Z[i] = t.getd(what);
    need(checkposition(i + 1, s.X[i], s.Y[i], s.Z[i], s.Celx, s.Cely, s.Celz, why), t.path(),
         why);
  }
  for (int i = 0; i < s.Nmole; ++i) {
    char what[64];
    std::snprintf(what, sizeof what, "the velocity of atom %d", i + 1);
    s.Vx[i] = t.getd(what);
    s.Vy[i] = t.getd(what);
    s.Vz[i] = t.getd(what);
    std::snprintf(what, sizeof what, "atom %d", i + 1);
    need(checkvelocity(what, s.Vx[i], s.Vy[i], s.Vz[i], why), t.path(), why);
  }
}

// Group g has NGMEM places in Nkv from g * NGMEM on, of which Kvmax[g] are used: member 3 of group
// 2 goes to Nkv[NGMEM + 2]. File numbers count from 1, stored ones from 0.
void read_groups(Tokens& t) {
  State& s = sim;
  const char* f = t.path();
  if (t.atend()) return; // an empty group file: no groups
  std::string why;
  s.Kkv = t.geti("the number of groups");
  if (s.Kkv < 0 || s.Kkv > NGMAX) fail(f, "%d groups is outside 0..%d.", s.Kkv, NGMAX);
  for (int g = 0; g < s.Kkv; ++g) {
    char what[64];
    std::snprintf(what, sizeof what, "the size of group %d", g + 1);
    int n = t.geti(what);
    if (n < 0 || n > NGMEM) fail(f, "group %d: %d members is outside 0..%d.", g + 1, n, NGMEM);
    s.Kvmax[g] = n;
    for (int m = 0; m < n; ++m) {
      std::snprintf(what, sizeof what, "member %d of group %d", m + 1, g + 1);
      int a = t.geti(what);
      std::snprintf(what, sizeof what, "group %d", g + 1);
      need(checkatomnumber(what, a, s.Nmole, why), f, why);
      s.Nkv[g * NGMEM + m] = a - 1;
      // An atom listed in several groups stays in each member list, but this reverse entry keeps
      // the last group read.
      s.Nkvr[a - 1] = g;
    }
  }
}

void read_boundary(Tokens& t, double vfac) {
  State& s = sim;
  const char* f = t.path();
  std::string why;
  s.Nbound = 0;
  while (!t.atend()) {
    // Tested before the record is read, so exactly NBMAX records pass and one more is refused.
    if (s.Nbound >= NBMAX) fail(f, "more than %d boundary records.", NBMAX);
    int k = s.Nbound;
    char what[64];
    std::snprintf(what, sizeof what, "boundary record %d", k + 1);
    int a = t.geti(what);
    int ix = t.geti(what), iy = t.geti(what), iz = t.geti(what);
    double vx = t.getd(what), vy = t.getd(what), vz = t.getd(what);
    need(checkatomnumber(what, a, s.Nmole, why), f, why);
    // The check sees the velocities as written in the file; vfac is applied only when they are
    // stored.
    need(checkvelocity(what, vx, vy, vz, why), f, why);
    s.Ibx[k] = ix;
    s.Iby[k] = iy;
    s.Ibz[k] = iz;
    s.Vbx[k] = vx * vfac;
    s.Vby[k] = vy * vfac;
    s.Vbz[k] = vz * vfac;
    s.Ibflag[a - 1] = 1;
    s.Ibound[k] = a - 1;
    s.Nbound = k + 1;
  }
}

} // namespace

// Converts the run to reduced units. The constants are rescaled in place, so they must be unscaled
// on entry, and a second call would scale them again.
void input() {
  State& s = sim;
  Tokens f1(s.file1), f2(s.file2), f3(s.file3), f12(s.file12);

  read_param(f3);
  read_coord(f1);
  std::string why;
  // Both checks need the parameters and the coordinates, and run before the cutoffs are divided by
  // Runit.
  need(checkedges(1.0, why), f3.path(), why);
  need(checkoverlaps(why), f1.path(), why);

  s.Runit = s.Celx;
  std::fprintf(stderr, "%s %12.5e\n", "Runit=", s.Runit);
  s.Unitm = 1.6605e-27;
  s.Unite = s.Dcc;
  std::fprintf(stderr, "%s %12.5e\n", "Unite=", s.Unite);
  s.Gmas[1] = s.Unitm * s.Tmas[1];
  s.Gmas[2] = s.Unitm * s.Tmas[2];
  s.Gmas[4] = s.Unitm * s.Tmas[4];
  // With length Runit, energy Unite and the mass of species 1 as units, this is the matching time
  // unit.
  s.Tunit = std::sqrt(s.Gmas[1] / s.Unite) * s.Runit;
  std::fprintf(stderr, "%s %12.5e\n", "Tunit=", s.Tunit);
  s.Dtd = s.Dt / s.Tunit;
  const double rt = s.Runit / s.Tunit;
  // Turns a squared reduced velocity into kinetic energy. As (Runit / Tunit)^2 is Unite / Gmas[1],
  // Ekmas[1] comes to 0.5 Unite, apart from rounding.
  s.Ekmas[1] = 0.5 * s.Gmas[1] * (rt * rt);
  s.Ekmas[2] = 0.5 * s.Gmas[2] * (rt * rt);
  s.Ekmas[4] = 0.5 * s.Gmas[4] * (rt * rt);
  std::fprintf(stderr, "%s %12.5e\n", "Ekmas[1]=", s.Ekmas[1]);
  std::fprintf(stderr, "%s %12.5e\n", "Ekmas[4]=", s.Ekmas[4]);

  const double vfac = s.Tunit / s.Runit;
  for (int i = 0; i < s.Nmole; ++i) {
    s.Vx[i] = s.Vx[i] * vfac;
    s.Vy[i] = s.Vy[i] * vfac;
    s.Vz[i] = s.Vz[i] * vfac;
  }

  // read_groups writes only the atoms it finds listed, so the others keep -1; 0 would mean the
  // first group.
  for (int i = 0; i < s.Nmole; ++i) s.Nkvr[i] = -1;
  read_groups(f12);

  for (int i = 0; i < s.Nmole; ++i) s.Ibflag[i] = 0;
  read_boundary(f2, vfac);

  // Only now, since Unite was taken from the unscaled Dcc; Dcc itself becomes 1.
  s.Dcc /= s.Unite;
  s.Rc1 /= s.Runit;
  s.Rc2 /= s.Runit;
  s.Re0 /= s.Runit;
  // An inverse length, so it is multiplied: Beta times a distance keeps its value.
  s.Beta *= s.Runit;
  // Runit measured in AA. Alj goes with length to the sixth and Blj to the twelfth: for ra = 20,
  // Alj is divided by 6.4e7 Unite.
  const double ra = s.Runit / s.AA;
  for (int k = 1; k <= 8; ++k) {
    s.Alj[k] /= (s.Unite * crpowi(ra, 6));
    s.Blj[k] /= (s.Unite * crpowi(ra, 12));
  }
  s.Rcljc /= s.Runit;
  s.Rcljccu /= s.Runit;
  s.Rcljccuc /= s.Runit;
  s.Rcljccul /= s.Runit;

  for (int i = 0; i < s.Nmole; ++i) {
    s.Ax1[i] = s.Ay1[i] = s.Az1[i] = 0.0;
    s.Ax2[i] = s.Ay2[i] = s.Az2[i] = 0.0;
    s.Ax3[i] = s.Ay3[i] = s.Az3[i] = 0.0;
  }
}

// Runs after input(), which sets Nmole. Without the file every atom is shown, and more than NSMAX
// atoms end the program.
void showatoms() {
  State& s = sim;
  const char* path = "data/fort13";
  if (Tokens::exists(path)) {
    Tokens t(path);
    int n = t.geti("Nshow");
    if (n < 0 || n > NSMAX) fail(path, "Nshow %d is outside 0..%d.", n, NSMAX);
    for (int i = 0; i < n; ++i) {
      char what[48];
      std::snprintf(what, sizeof what, "shown atom %d", i + 1);
      int a = t.geti(what);
      // Numbers here count from 0, unlike those of the group and boundary files: with 60 atoms, 59
      // is the last and 60 is refused.
      if (a < 0 || a >= s.Nmole) fail(path, "shown atom %d is outside 0..%d.", a, s.Nmole - 1);
      s.Ishow[i] = a;
    }
    s.Nshow = n;
    std::fprintf(stderr, "Max. visualized atoms is Nshow=%d\n", s.Nshow);
    return;
  }
  s.Nshow = s.Nmole;
  if (s.Nshow > NSMAX) {
    std::fprintf(stderr, "Max. visualized atoms is NSMAX=%d, below Nshow=%d\n", NSMAX, s.Nshow);
    std::exit(-1);
  }
  for (int i = 0; i < s.Nshow; ++i) s.Ishow[i] = i;
}

// Must run before input(), which opens its files by these names. The graphics path is only echoed
// here; glparam reads the name in Glparamfile.
void setpaths() {
  State& s = sim;
  std::snprintf(s.file1, FNAMELEN, "%s", "data/fort1");
  std::snprintf(s.file2, FNAMELEN, "%s", "data/fort2");
  std::snprintf(s.file3, FNAMELEN, "%s", "data/fort3");
  std::snprintf(s.file12, FNAMELEN, "%s", "data/fort12");
  std::fprintf(stderr, "(coord.)%s\n", s.file1);
  std::fprintf(stderr, "(b.c.  )%s\n", s.file2);
  std::fprintf(stderr, "(param.)%s\n", s.file3);
  std::fprintf(stderr, "(group)%s\n", s.file12);
  std::fprintf(stderr, "(graphic paramter)%s\n", "data/param");
}

} // namespace zc
