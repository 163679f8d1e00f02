// The header of a LAMMPS text dump frame: the ITEM sections up to and with
// ITEM: ATOMS, whose column names say which token holds what.
#include <algorithm>
#include <cmath>
#include <string>

#include "layout.h"
#include "framelimits.h"

namespace zc::frames {

namespace {

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Reads a line the header cannot do without: the end of the file becomes an error naming the
// section cut short.
bool next(Reader& r, std::string_view& line, std::string& err, const char* what) {
  if (r.line(line)) return true;
  err = r.eof() ? std::string("the file ends in ") + what : r.error();
  return false;
}

// Turns the column names into token positions. The first of a repeated name wins. The views in tok
// point into the reader's buffer, so the names kept in L are copied into strings.
bool columns(std::string_view names, Layout& L, std::string& err) {
  L = Layout{};
  std::string_view tok[TOKENSMAX];
  int n;
  if (!split(names, tok, TOKENSMAX, n)) {
    err = "more than " + std::to_string(TOKENSMAX) + " atom columns";
    return false;
  }
  L.ntokens = n;
  auto find = [&](std::string_view name) {
    for (int k = 0; k < n; ++k)
      if (tok[k] == name) return k;
    return -1;
  };
  const char* sets[4][3] = {
      {"x", "y", "z"}, {"xu", "yu", "zu"}, {"xs", "ys", "zs"}, {"xsu", "ysu", "zsu"}};
  // The first complete set wins, so x y z is taken before xu yu zu, and a set lacking a column is
  // passed over. The last two sets, s of 2 and 3, are fractions of the cell.
  for (int s = 0; s < 4 && L.pos[0] < 0; ++s) {
    const int a = find(sets[s][0]), b = find(sets[s][1]), c = find(sets[s][2]);
    if (a >= 0 && b >= 0 && c >= 0) {
      L.pos[0] = a;
      L.pos[1] = b;
      L.pos[2] = c;
      L.scaled = s >= 2;
    }
  }
  if (L.pos[0] < 0) {
    err = "no position columns (x y z, xu yu zu, xs ys zs or xsu ysu zsu)";
    return false;
  }
  L.id = find("id");
  L.type = find("type");
  L.species = find("element");
  // Every column not taken above can be chosen as a quantity, an unused position set included:
  // with x y z and xu yu zu both there, xu, yu and zu are listed.
  for (int k = 0; k < n; ++k) {
    if (k == L.id || k == L.type || k == L.species || k == L.pos[0] || k == L.pos[1] ||
        k == L.pos[2])
      continue;
    Quantity q;
    q.name = std::string(tok[k]);
    q.token[0] = k;
    L.quantities.push_back(q);
  }
  // The length is offered besides the components, which the loop above has listed already: vx vy
  // vz gives four quantities.
  const char* vecs[2][4] = {{"vx", "vy", "vz", "|v|"}, {"fx", "fy", "fz", "|f|"}};
  for (auto& v : vecs) {
    const int a = find(v[0]), b = find(v[1]), c = find(v[2]);
    if (a >= 0 && b >= 0 && c >= 0) {
      Quantity q;
      q.name = v[3];
      q.width = 3;
      q.token[0] = a;
      q.token[1] = b;
      q.token[2] = c;
      L.quantities.push_back(q);
    }
  }
  return true;
}

} // namespace

// On success the reader stands at the first atom line. The sections between ITEM: TIMESTEP and
// ITEM: ATOMS may come in any order. Each line is a view into the reader's buffer, so it is parsed
// before the next one is read.
bool dumpheader(Reader& r, Header& h, std::string& err, bool& end) {
  h = Header{};
  std::string_view line;
  if (!nextfilled(r, line, err, end)) return false;
  if (line != "ITEM: TIMESTEP") {
    err = "\"" + shown(line) + "\" where ITEM: TIMESTEP should be";
    return false;
  }
  if (!next(r, line, err, "ITEM: TIMESTEP")) return false;
  {
    std::string_view tok[1];
    int nt;
    long long s;
    if (!split(line, tok, 1, nt) || nt != 1 || !toint(tok[0], s)) {
      err = "the time step \"" + shown(line) + "\" is not a number";
      return false;
    }
    h.step = s;
  }
  bool count = false, box = false;
  for (;;) {
    if (!next(r, line, err, "the frame's header")) return false;
    if (line == "ITEM: TIME") {
      if (!next(r, line, err, "ITEM: TIME")) return false;
      double t;
      // A time that is not a finite number leaves h.time NaN instead of failing the frame.
      if (tonumber(line, t) && std::isfinite(t)) h.time = t;
    } else if (line == "ITEM: UNITS") {
      if (!next(r, line, err, "ITEM: UNITS")) return false;
    } else if (line == "ITEM: NUMBER OF ATOMS") {
      if (!next(r, line, err, "ITEM: NUMBER OF ATOMS")) return false;
      long long n;
      if (!toint(line, n)) {
        err = "the atom count \"" + shown(line) + "\" is not a number";
        return false;
      }
      if (n < 0 || n > ATOMSMAX) {
        err = "an atom count of " + std::to_string(n) + " (at most " + std::to_string(ATOMSMAX) +
              ")";
        return false;
      }
      h.n = n;
      count = true;
    } else if (starts(line, "ITEM: BOX BOUNDS")) {
      // With xy on the section line each bound line carries a third number, a tilt; otherwise the
      // tilts stay 0 and the bounds are the edges.
      const bool tilt = line.find("xy") != std::string_view::npos;
      double b[3][3] = {};
      for (int a = 0; a < 3; ++a) {
        if (!next(r, line, err, "ITEM: BOX BOUNDS")) return false;
        std::string_view tok[3];
        int nt;
        if (!split(line, tok, 3, nt) || nt != (tilt ? 3 : 2)) {
          err = "a box bound line \"" + shown(line) + "\" without " + (tilt ? "3" : "2") +
                " numbers";
          return false;
        }
        // The comparison is negated so that NaN, which tonumber accepts, is refused too.
        for (int k = 0; k < nt; ++k)
          if (!tonumber(tok[k], b[a][k]) || !(std::fabs(b[a][k]) <= COORDMAX)) {
            err = "a box bound \"" + shown(tok[k]) + "\" that is not a finite number";
            return false;
          }
      }
      // Bounds of a tilted box enclose it; the cell's own edges lie within.
      const double xy = b[0][2], xz = b[1][2], yz = b[2][2];
      // Takes the tilt's overhang off the bounds. With x bounds 0 and 13, xy 3 and xz 0, the
      // minimum is 0 and the maximum 3, so xlo is 0 and xhi 10.
      const double xlo = b[0][0] - std::min({0.0, xy, xz, xy + xz});
      const double xhi = b[0][1] - std::max({0.0, xy, xz, xy + xz});
      const double ylo = b[1][0] - std::min(0.0, yz), yhi = b[1][1] - std::max(0.0, yz);
      h.cell = true;
      h.origin[0] = xlo;
      h.origin[1] = ylo;
      h.origin[2] = b[2][0];
      h.edge[0][0] = xhi - xlo;
      h.edge[1][0] = xy;
      h.edge[1][1] = yhi - ylo;
      h.edge[2][0] = xz;
      h.edge[2][1] = yz;
      h.edge[2][2] = b[2][1] - b[2][0];
      box = true;
    } else if (starts(line, "ITEM: ATOMS")) {
      if (!count || !box) {
        err = "ITEM: ATOMS before the atom count and the box";
        return false;
      }
      return columns(line.substr(11), h.layout, err);
    } else {
      err = "\"" + shown(line) + "\" where an ITEM line should be";
      return false;
    }
  }
}

} // namespace zc::frames
