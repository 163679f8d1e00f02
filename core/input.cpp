// Reads the model files: run parameters, coordinates and velocities, groups, boundary records,
// shown atoms.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core.h"
#include "crmath.h"
#include "modellimits.h"
#include "overlap.h"
#include "tokens.h"

namespace zc {

namespace {

bool below_light(double vx, double vy, double vz) {
  return vx * vx + vy * vy + vz * vz < CLIGHT * CLIGHT;
}

void read_param(Tokens& t) {
  State& s = sim;
  const char* f = t.path();
  s.Nmole = t.geti("Nmole");
  t.label();
  std::fprintf(stderr, "%s %7d\n", "Nmole", s.Nmole);
  if (s.Nmole < 0 || s.Nmole > NMAX)
    fail(f, "Nmole %d is outside 0..%d.", s.Nmole, NMAX);

  s.Celx = t.getd("Celx");
  s.Cely = t.getd("Cely");
  s.Celz = t.getd("Celz");
  t.label();
  std::fprintf(stderr, "%s %12.5e %12.5e %12.5e\n", "Celx,Y,Z", s.Celx, s.Cely, s.Celz);
  if (!(s.Celx > 0.0) || !(s.Cely > 0.0) || !(s.Celz > 0.0))
    fail(f, "a cell edge is not positive.");
  for (double e : {s.Celx, s.Cely, s.Celz})
    if (e < EDGEMIN || e > EDGEMAX)
      fail(f, "cell edge %g m is outside %g..%g m.", e, EDGEMIN, EDGEMAX);

  s.Ipbcx = t.geti("IpbcX");
  s.Ipbcy = t.geti("IpbcY");
  s.Ipbcz = t.geti("IpbcZ");
  t.label();
  std::fprintf(stderr, "%s %3d %3d %3d\n", "IpbcX,Y,Z", s.Ipbcx, s.Ipbcy, s.Ipbcz);

  s.Dt = t.getd("Dt");
  t.label();
  std::fprintf(stderr, "%s %12.5e\n", "Dt", s.Dt);
  if (!(s.Dt > 0.0)) fail(f, "Dt %g is not positive.", s.Dt);
  if (s.Dt > DTMAX) fail(f, "Dt %g is above %g s.", s.Dt, DTMAX);

  s.Nstep = t.geti("Nstep");
  s.Nse = t.geti("Nse");
  s.Nsg = t.geti("Nsg");
  t.label();
  std::fprintf(stderr, "%s %7d %7d %7d\n", "Nstep,Nse,Nsg", s.Nstep, s.Nse, s.Nsg);
  if (s.Nse < 1) fail(f, "Nse %d is below 1.", s.Nse);
  if (s.Nsg < 50) fail(f, "Nsg %d is below 50.", s.Nsg);

  s.Iprob = static_cast<double>(t.geti("Iprob"));
  t.label();
  if (s.Iprob > 0) {
    s.Temp = t.getd("Temp");
    s.Dtemp = t.getd("Dtemp");
    t.label();
    std::fprintf(stderr, "%s %12.5e %12.5e\n", "Temp,Dtemp", s.Temp, s.Dtemp);
    if (s.Temp < 0.0) fail(f, "Temp %g is below 0 K.", s.Temp);
  }
}

void read_coord(Tokens& t) {
  State& s = sim;
  for (int i = 0; i < s.Nmole; ++i) {
    char what[64];
    std::snprintf(what, sizeof what, "the entry of atom %d", i + 1);
    t.geti(what);
    int spe = t.geti(what);
    if (spe != 1 && spe != 2 && spe != 4)
      fail(t.path(), "atom %d: species code %d is not 1, 2 or 4.", i + 1, spe);
    s.Ispe[i] = spe;
    s.X[i] = t.getd(what);
    s.Y[i] = t.getd(what);
    s.Z[i] = t.getd(what);
  }
  for (int i = 0; i < s.Nmole; ++i) {
    char what[64];
    std::snprintf(what, sizeof what, "the velocity of atom %d", i + 1);
    s.Vx[i] = t.getd(what);
    s.Vy[i] = t.getd(what);
    s.Vz[i] = t.getd(what);
    if (!below_light(s.Vx[i], s.Vy[i], s.Vz[i]))
      fail(t.path(), "atom %d: the velocity is not below the speed of light.", i + 1);
  }
}

// Coincident atoms divide by zero in the force routine.
void check_overlaps(const char* path) {
  const State& s = sim;
  const Cell c{1.0, s.Cely / s.Celx, s.Celz / s.Celx, s.Ipbcx == 0, s.Ipbcy == 0, s.Ipbcz == 0};
  for (int i = 1; i < s.Nmole; ++i) {
    double d = 0.0;
    const int a = overlap(c, s.Celx, s.X[i], s.Y[i], s.Z[i], i, d);
    if (a >= 0)
      fail(path, "atoms %d and %d are %.4f A apart, closer than %g A.", a + 1, i + 1, d, MINSEP);
  }
}

// The minimum image sees only the nearest copy of each atom: a periodic edge
// must be at least twice the longest cutoff among the interactions that the
// species present can have (bonds of carbon, the 8.53 A term between the two
// carbon bodies, the copper terms).
void check_edges(const char* path) {
  const State& s = sim;
  bool has[NSPE] = {};
  for (int i = 0; i < s.Nmole; ++i) has[s.Ispe[i]] = true;
  double rc = 0.0;
  if (has[1] || has[2]) rc = s.Rc2;
  if (has[1] && has[2] && s.Rcljc > rc) rc = s.Rcljc;
  if (has[4] && s.Rcljccu > rc) rc = s.Rcljccu;
  const struct {
    char axis;
    double edge;
    int flag;
  } edges[] = {{'x', s.Celx, s.Ipbcx}, {'y', s.Cely, s.Ipbcy}, {'z', s.Celz, s.Ipbcz}};
  for (const auto& e : edges)
    if (e.flag == 0 && e.edge < 2 * rc)
      fail(path,
           "the periodic %c edge %.4f A is shorter than twice the %.4f A cutoff of the model.",
           e.axis, e.edge / s.AA, rc / s.AA);
}

void read_groups(Tokens& t) {
  State& s = sim;
  const char* f = t.path();
  if (t.atend()) return; // an empty group file: no groups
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
      if (a < 1 || a > s.Nmole)
        fail(f, "group %d: atom %d is outside 1..%d.", g + 1, a, s.Nmole);
      s.Nkv[g * NGMEM + m] = a - 1;
      s.Nkvr[a - 1] = g;
    }
  }
}

void read_boundary(Tokens& t, double vfac) {
  State& s = sim;
  const char* f = t.path();
  s.Nbound = 0;
  while (!t.atend()) {
    if (s.Nbound >= NBMAX) fail(f, "more than %d boundary records.", NBMAX);
    int k = s.Nbound;
    char what[64];
    std::snprintf(what, sizeof what, "boundary record %d", k + 1);
    int a = t.geti(what);
    int ix = t.geti(what), iy = t.geti(what), iz = t.geti(what);
    double vx = t.getd(what), vy = t.getd(what), vz = t.getd(what);
    if (a < 1 || a > s.Nmole)
      fail(f, "boundary record %d: atom %d is outside 1..%d.", k + 1, a, s.Nmole);
    if (!below_light(vx, vy, vz))
      fail(f, "boundary record %d: the velocity is not below the speed of light.", k + 1);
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

void input() {
  State& s = sim;
  Tokens f1(s.file1), f2(s.file2), f3(s.file3), f12(s.file12);

  read_param(f3);
  read_coord(f1);
  check_edges(f3.path());
  check_overlaps(f1.path());

  s.Runit = s.Celx;
  std::fprintf(stderr, "%s %12.5e\n", "Runit=", s.Runit);
  s.Unitm = 1.6605e-27;
  s.Unite = s.Dcc;
  std::fprintf(stderr, "%s %12.5e\n", "Unite=", s.Unite);
  s.Gmas[1] = s.Unitm * s.Tmas[1];
  s.Gmas[2] = s.Unitm * s.Tmas[2];
  s.Gmas[4] = s.Unitm * s.Tmas[4];
  s.Tunit = std::sqrt(s.Gmas[1] / s.Unite) * s.Runit;
  std::fprintf(stderr, "%s %12.5e\n", "Tunit=", s.Tunit);
  s.Dtd = s.Dt / s.Tunit;
  const double rt = s.Runit / s.Tunit;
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

  for (int i = 0; i < s.Nmole; ++i) s.Nkvr[i] = -1;
  read_groups(f12);

  for (int i = 0; i < s.Nmole; ++i) s.Ibflag[i] = 0;
  read_boundary(f2, vfac);

  s.Dcc /= s.Unite;
  s.Rc1 /= s.Runit;
  s.Rc2 /= s.Runit;
  s.Re0 /= s.Runit;
  s.Beta *= s.Runit;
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
