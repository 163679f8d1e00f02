/*
 * Reads a LAMMPS data file into a LammpsData, refusing it with one line of text at the first
 * fault. Reader hands out lines with comments split off and counts them for the messages;
 * readlammpsdata takes the header first, then section by section until it has Atoms and meets one
 * it does not know. Counts must precede the sections, because they size the arrays and say how
 * many lines each section holds. At the end the atoms are sorted by ID and every type is checked
 * for a mass.
 */
#include "lammpsdata.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>

#include "printable.h"

namespace zc::big {

namespace {

// Bounds both box and coordinates; near this size neighbouring floats, in which positions are
// kept, are already 1 angstrom apart.
constexpr double kMaxCoord = 1e7; // angstrom

// Elements a type may be named by, with their masses for a type whose line
// names none.
struct Element {
  const char* name;
  double mass;
};
const Element kElements[] = {{"H", 1.008},   {"C", 12.011},  {"N", 14.007},  {"O", 15.999},
                             {"Si", 28.085}, {"Cu", 63.546}, {"Au", 196.97}, {"Ag", 107.87},
                             {"Fe", 55.845}, {"Al", 26.982}, {"Ni", 58.693}, {"S", 32.06}};

struct Reader {
  std::FILE* f = nullptr;
  std::string path, err;
  long long line = 0;
  // Room for the longest line, its newline and the closing zero.
  std::vector<char> buf = std::vector<char>(LMPDATA_MAXLINE + 2);

  // The arguments always go in as a string, then a number, so a format that wants only the number
  // must start with %s and be given "". With line at 0 the message names no line. Returns false so
  // that callers can return it directly.
  bool fail(const char* fmt, const char* a = "", long long n = 0) {
    char m[256];
    std::snprintf(m, sizeof m, fmt, a, n);
    char at[32] = "";
    if (line > 0) std::snprintf(at, sizeof at, "line %lld: ", line);
    err = printable(path.c_str()) + ": " + at + m;
    return false;
  }
  // The next line without its comment into s (comment, when asked, into c);
  // false at the end of the file or on a fault (err set).
  bool next(std::string& s, std::string* c = nullptr) {
    if (!std::fgets(buf.data(), static_cast<int>(buf.size()), f)) {
      if (std::ferror(f)) fail("%s", std::strerror(errno));
      return false;
    }
    ++line;
    std::size_t n = std::strlen(buf.data());
    // fgets fills at most LMPDATA_MAXLINE + 1 bytes, so a full buffer without a newline means the
    // line goes on; exactly LMPDATA_MAXLINE bytes and a newline still pass.
    if (n > LMPDATA_MAXLINE && buf[n - 1] != '\n') return fail("a line longer than %s%lld bytes", "", static_cast<long long>(LMPDATA_MAXLINE));
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) --n;
    s.assign(buf.data(), n);
    const std::size_t hash = s.find('#');
    if (c) c->clear();
    if (hash != std::string::npos) {
      if (c) *c = s.substr(hash + 1);
      s.resize(hash);
    }
    return true;
  }
  // The next line that holds more than blanks.
  bool nonblank(std::string& s, std::string* c = nullptr) {
    while (next(s, c))
      if (s.find_first_not_of(" \t") != std::string::npos) return true;
    return false;
  }
};

// Splits at runs of white space, so no word is empty and a blank string gives none.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

// The whole word must be the number: 1.5x, nan, inf and values out of double's range are refused.
bool number(const std::string& w, double& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtod(w.c_str(), &end);
  return end != w.c_str() && *end == '\0' && errno != ERANGE && std::isfinite(v);
}

bool integer(const std::string& w, long long& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtoll(w.c_str(), &end, 10);
  return end != w.c_str() && *end == '\0' && errno != ERANGE;
}

// The element a Masses line's comment or its mass names; empty for none.
std::string element(const std::string& comment, double mass) {
  // The comment's first word goes before the mass, without trailing punctuation: "Cu, bulk" gives
  // Cu. A word that is no listed element falls through to the mass.
  const auto w = words(comment);
  if (!w.empty()) {
    std::string first = w[0];
    while (!first.empty() && std::ispunct(static_cast<unsigned char>(first.back()))) first.pop_back();
    for (const Element& e : kElements)
      if (first == e.name) return e.name;
  }
  // Within one percent: 12.0 differs from carbon's 12.011 by 0.011, under 0.12, and gives C.
  for (const Element& e : kElements)
    if (std::fabs(mass - e.mass) < 0.01 * e.mass) return e.name;
  return {};
}

} // namespace

bool readlammpsdata(const std::string& path, long long maxatoms, LammpsData& d, std::string& err) {
  // Clears what an earlier read left; after a failure d may be partly filled.
  d = LammpsData{};
  Reader r;
  r.path = path;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
  if (!file) {
    r.fail("%s", std::strerror(errno));
    err = r.err;
    return false;
  }
  r.f = file.get();
  // A fault the reader has already recorded wins over the message given here, since it is the
  // cause.
  auto refuse = [&](const char* fmt, const char* a = "", long long n = 0) {
    if (r.err.empty()) r.fail(fmt, a, n);
    err = r.err;
    return false;
  };
  std::string s, c;
  // The first line is a title and is dropped whatever it says, even if it looks like a count.
  if (!r.next(s)) return refuse("the file is empty");
  // The header: counts and box, up to the first section.
  bool boxed[3] = {false, false, false};
  std::string section;
  while (r.nonblank(s, &c)) {
    const auto w = words(s);
    // Header lines start with a number, so a leading letter marks the first section. Header lines
    // that match no case below, such as a bond count, are passed over.
    if (std::isalpha(static_cast<unsigned char>(w[0][0]))) {
      section = w[0];
      break;
    }
    long long n;
    if (w.size() == 2 && w[1] == "atoms") {
      if (!integer(w[0], n) || n < 1 || n > maxatoms)
        return refuse("the atom count %s is not within 1 .. %lld", printable(w[0].c_str()).c_str(), maxatoms);
      d.natoms = n;
    } else if (w.size() == 3 && w[1] == "atom" && w[2] == "types") {
      if (!integer(w[0], n) || n < 1 || n > LMPDATA_MAXTYPES)
        return refuse("the atom type count %s is not within 1 .. %lld", printable(w[0].c_str()).c_str(), LMPDATA_MAXTYPES);
      d.ntypes = static_cast<int>(n);
    } else if (w.size() == 4 && w[2].size() == 3 && w[2].substr(1) == "lo" && w[3].size() == 3 &&
               w[3].substr(1) == "hi" && w[2][0] == w[3][0] && w[2][0] >= 'x' && w[2][0] <= 'z') {
      // For "0 50 ylo yhi" this gives 1, the index of y.
      const int a = w[2][0] - 'x';
      if (!number(w[0], d.lo[a]) || !number(w[1], d.hi[a]) || !(d.lo[a] < d.hi[a]) ||
          std::fabs(d.lo[a]) > kMaxCoord || std::fabs(d.hi[a]) > kMaxCoord)
        return refuse("the box bounds along %s are not two finite numbers in order", w[2].substr(0, 1).c_str());
      boxed[a] = true;
    } else if (w.size() == 6 && w[3] == "xy" && w[4] == "xz" && w[5] == "yz") {
      if (!number(w[0], d.xy) || !number(w[1], d.xz) || !number(w[2], d.yz))
        return refuse("the tilt factors are not finite numbers");
    }
  }
  // The loop ends alike at the end of the file and on a read fault; only err tells them apart, and
  // refuse("") passes it on.
  if (!r.err.empty()) return refuse("");
  if (d.natoms == 0) return refuse("no atom count in the header");
  if (d.ntypes == 0) return refuse("no atom type count in the header");
  if (!(boxed[0] && boxed[1] && boxed[2])) return refuse("the box is not given along every axis");

  // Mass 0 stands for not given until the check at the end; a Masses line cannot set it, as it
  // must be positive.
  d.mass.assign(d.ntypes, 0.0);
  d.name.assign(d.ntypes, std::string());
  bool atoms = false;
  std::vector<long long> id;
  while (!section.empty()) {
    const std::string sec = section;
    // Cleared so that the loop ends unless another heading is found below.
    section.clear();
    if (sec == "Masses") {
      for (int k = 0; k < d.ntypes; ++k) {
        if (!r.nonblank(s, &c)) return refuse("the Masses section ends before its %s%lld types", "", d.ntypes);
        const auto w = words(s);
        long long t;
        double m;
        if (w.size() != 2 || !integer(w[0], t) || t < 1 || t > d.ntypes || !number(w[1], m) || !(m > 0))
          return refuse("a Masses line is not a type of 1 .. %s%lld and a positive mass", "", d.ntypes);
        // A type given twice overwrites itself and uses up a line, so some other type keeps mass 0
        // and is refused at the end.
        d.mass[t - 1] = m;
        d.name[t - 1] = element(c, m);
      }
    } else if (sec == "Atoms" || sec == "Velocities") {
      const bool pos = sec == "Atoms";
      if (pos) {
        // Only the atomic style's columns are read.
        const auto style = words(c);
        // c still holds the comment of the heading line, as in "Atoms # atomic"; without one,
        // atomic is assumed and the column count must bear it out.
        if (!style.empty() && style[0] != "atomic")
          return refuse("the Atoms section is of style %s; only atomic is read", printable(style[0].c_str()).c_str());
        d.type.resize(d.natoms);
        d.pos.resize(3 * d.natoms);
        id.resize(d.natoms);
      }
      for (long long k = 0; k < d.natoms; ++k) {
        if (!r.nonblank(s)) return refuse("the %s section ends before its %lld atoms", sec.c_str(), d.natoms);
        // Velocities lines are only counted off, to reach the next heading.
        if (!pos) continue;
        const auto w = words(s);
        long long i, t;
        double x[3];
        // Five words, or eight with the image flags, which are neither checked nor applied to the
        // position.
        if ((w.size() != 5 && w.size() != 8) || !integer(w[0], i) || i < 1 || !integer(w[1], t))
          return refuse("an Atoms line is not: id type x y z [ix iy iz]");
        if (t < 1 || t > d.ntypes) return refuse("atom id %s has a type outside 1 .. the type count", w[0].c_str());
        for (int a = 0; a < 3; ++a)
          if (!number(w[2 + a], x[a]) || std::fabs(x[a]) > kMaxCoord)
            return refuse("atom id %s has a coordinate that is not a finite number within 1e7 A", w[0].c_str());
        id[k] = i;
        d.type[k] = static_cast<int>(t);
        for (int a = 0; a < 3; ++a) d.pos[3 * k + a] = static_cast<float>(x[a]);
      }
      // Stays true through a later Velocities section.
      atoms = atoms || pos;
    } else if (atoms) {
      // A Masses section must therefore come before any such section, or its types count as
      // without mass.
      break; // the rest (bonds, coefficients) is the engine's business
    } else {
      return refuse("the section %s comes before the Atoms section, which is all that is read", printable(sec.c_str()).c_str());
    }
    // Finds the next heading; a line not starting with a letter here means the section held more
    // lines than its count. At the end of the file section stays empty.
    if (r.nonblank(s, &c)) {
      const auto w = words(s);
      if (!std::isalpha(static_cast<unsigned char>(w[0][0])))
        return refuse("more lines than the counts say before the next section");
      section = w[0];
    }
  }
  if (!r.err.empty()) return refuse("");
  if (!atoms) return refuse("no Atoms section");
  // The engine sends the atoms in ascending ID order.
  std::vector<long long> order(d.natoms);
  // Sorts indices, not atoms: IDs 7, 3, 5 give the order 1, 2, 0. Equal IDs end up side by side,
  // so comparing neighbours finds every duplicate.
  std::iota(order.begin(), order.end(), 0LL);
  std::sort(order.begin(), order.end(), [&](long long a, long long b) { return id[a] < id[b]; });
  for (long long k = 1; k < d.natoms; ++k)
    if (id[order[k]] == id[order[k - 1]]) {
      // The fault belongs to no single line, so the message leaves the number out.
      r.line = 0;
      return refuse("atom id %s%lld is given twice", "", id[order[k]]);
    }
  std::vector<int> type(d.natoms);
  std::vector<float> p(3 * d.natoms);
  // Types and positions move by the same order, which keeps entry k of both on the same atom.
  for (long long k = 0; k < d.natoms; ++k) {
    type[k] = d.type[order[k]];
    for (int a = 0; a < 3; ++a) p[3 * k + a] = d.pos[3 * order[k] + a];
  }
  d.type.swap(type);
  d.pos.swap(p);
  for (int t = 0; t < d.ntypes; ++t)
    if (d.mass[t] == 0) {
      r.line = 0;
      return refuse("atom type %s%lld has no mass", "", t + 1);
    }
  return true;
}

} // namespace zc::big
