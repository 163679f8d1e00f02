// The header of an extended XYZ frame: the atom count, then the comment line's
// key=value pairs (Lattice, Origin, Properties, step, time), as the runner,
// ASE and OVITO write them. A frame without Properties is plain XYZ.
#include <cctype>
#include <cmath>
#include <string>

#include "layout.h"
#include "framelimits.h"

namespace zc::frames {

namespace {

// Compares without regard to case, but lowers only a, so b must be given in lower case.
bool same(std::string_view a, const char* b) {
  std::size_t k = 0;
  for (; b[k]; ++k)
    if (k >= a.size() || std::tolower(static_cast<unsigned char>(a[k])) != b[k]) return false;
  return k == a.size();
}

// Numbers of a quoted value, each finite and within COORDMAX.
bool numbers(std::string_view v, double* out, int want) {
  std::string_view tok[12];
  int n;
  if (!split(v, tok, 12, n) || n != want) return false;
  // On failure out may already hold some of the values, so a caller must not use it then.
  for (int k = 0; k < n; ++k)
    if (!tonumber(tok[k], out[k]) || !(std::fabs(out[k]) <= COORDMAX)) return false;
  return true;
}

// Reads the value as triples of name, type and count, with token as the first column of the
// current triple. For species:S:1:pos:R:3:id:I:1 the species is column 0, pos 1 to 3, id 4, and
// ntokens is 5. L is reset first, so a second Properties key replaces the former one whole.
bool properties(std::string_view v, Layout& L, std::string& err) {
  L = Layout{};
  int token = 0;
  std::size_t p = 0;
  while (p <= v.size()) {
    std::string_view f[3];
    for (int k = 0; k < 3; ++k) {
      const std::size_t c = v.find(':', p);
      const std::size_t e = c == std::string_view::npos ? v.size() : c;
      // Only the count, the third field, may end at the end of the value. An empty value or a
      // trailing colon therefore starts a triple that is refused.
      if (p > v.size() || (k < 2 && c == std::string_view::npos)) {
        err = "Properties=\"" + shown(v) + "\" is not a list of name:type:count";
        return false;
      }
      f[k] = v.substr(p, e - p);
      p = e + 1;
    }
    long long w;
    // The bound on w keeps the total at TOKENSMAX or less, the size of the token array the atom
    // lines are split into, and makes the cast to int below fit.
    if (f[0].empty() || f[0].size() > 64 || f[1].size() != 1 || !toint(f[2], w) || w < 1 ||
        w > TOKENSMAX - token || std::string_view("SRIL").find(f[1][0]) == std::string_view::npos) {
      err = "Properties=\"" + shown(v) + "\" is not a list of name:type:count";
      return false;
    }
    const char t = f[1][0];
    const int width = static_cast<int>(w);
    if (same(f[0], "pos") && width == 3 && (t == 'R' || t == 'I')) {
      for (int k = 0; k < 3; ++k) L.pos[k] = token + k;
    } else if ((same(f[0], "species") || same(f[0], "element")) && width == 1 && t == 'S') {
      L.species = token;
    } else if (same(f[0], "type") && width == 1 && t == 'I') {
      L.type = token;
    } else if (same(f[0], "id") && width == 1 && t == 'I') {
      L.id = token;
    } else if ((t == 'R' || t == 'I') && (width == 1 || width == 3)) {
      // Other numeric columns of width 1 or 3 become quantities; a three-wide one is named as a
      // length, velo as |velo|. A known name with an unexpected type or width lands here too, or
      // is passed over.
      Quantity q;
      q.name = width == 3 ? "|" + std::string(f[0]) + "|" : std::string(f[0]);
      q.width = width;
      for (int k = 0; k < width; ++k) q.token[k] = token + k;
      L.quantities.push_back(q);
    }
    // Columns that were passed over still count, or the later ones would be read from the wrong
    // place.
    token += width;
    if (p > v.size()) break;
  }
  L.ntokens = token;
  if (L.pos[0] < 0) {
    err = "Properties=\"" + shown(v) + "\" has no pos:R:3";
    return false;
  }
  return true;
}

} // namespace

// Reads two lines, the count and the comment, so that on success the reader stands at the first
// atom line. The end flag is left to nextfilled; a file that stops after the count is an error.
bool xyzheader(Reader& r, Header& h, std::string& err, bool& end) {
  h = Header{};
  std::string_view line;
  if (!nextfilled(r, line, err, end)) return false;

  std::string_view tok[2];
  int nt;
  long long n;
  split(line, tok, 2, nt); // a count line may carry more; the first token counts
  if (nt < 1 || !toint(tok[0], n)) {
    err = "the atom count \"" + shown(line) + "\" is not a number";
    return false;
  }
  if (n < 0 || n > ATOMSMAX) {
    err = "an atom count of " + std::to_string(n) + " (at most " + std::to_string(ATOMSMAX) + ")";
    return false;
  }
  h.n = n;
  if (!r.line(line)) {
    err = r.eof() ? "the file ends after the atom count" : r.error();
    return false;
  }

  bool props = false;
  std::size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p >= line.size()) break;
    const std::size_t k0 = p;
    while (p < line.size() && line[p] != '=' && line[p] != ' ' && line[p] != '\t') ++p;
    const std::string_view key = line.substr(k0, p - k0);
    // The scan stopped at a blank or the end of the line, so the next round goes on from there.
    if (p >= line.size() || line[p] != '=') continue; // a bare word or flag
    ++p;
    std::string_view val;
    if (p < line.size() && line[p] == '"') {
      // A quoted value may hold blanks and runs to the next quote; a backslash does not escape
      // one.
      const std::size_t q = line.find('"', p + 1);
      if (q == std::string_view::npos) {
        err = "an unclosed quote in the comment line";
        return false;
      }
      val = line.substr(p + 1, q - p - 1);
      p = q + 1;
    } else {
      // An unquoted value ends at the first blank, so "step= 5" gives an empty value and then the
      // bare word 5.
      const std::size_t v0 = p;
      while (p < line.size() && line[p] != ' ' && line[p] != '\t') ++p;
      val = line.substr(v0, p - v0);
    }
    if (same(key, "lattice")) {
      double v[9];
      if (!numbers(val, v, 9)) {
        err = "Lattice=\"" + shown(val) + "\" is not nine finite numbers";
        return false;
      }
      h.cell = true;
      // Three numbers to an edge: the sixth, k = 5, is the z component of the second edge.
      for (int k = 0; k < 9; ++k) h.edge[k / 3][k % 3] = v[k];
    } else if (same(key, "origin")) {
      if (!numbers(val, h.origin, 3)) {
        err = "Origin=\"" + shown(val) + "\" is not three finite numbers";
        return false;
      }
    } else if (same(key, "properties")) {
      if (!properties(val, h.layout, err)) return false;
      props = true;
    } else if (same(key, "step") || same(key, "timestep")) {
      long long s;
      // An unreadable step or time is passed over and the header keeps what it had, whereas a bad
      // Lattice, Origin or Properties refuses the frame.
      if (toint(val, s)) h.step = s;
    } else if (same(key, "time")) {
      double t;
      if (tonumber(val, t) && std::isfinite(t)) h.time = t;
    }
  }
  // Only the layout falls back; a cell, origin, step or time found in the comment line stays.
  if (!props) {
    // Plain XYZ: a symbol and three coordinates, whatever follows them.
    h.layout = Layout{};
    h.layout.species = 0;
    h.layout.pos[0] = 1;
    h.layout.pos[1] = 2;
    h.layout.pos[2] = 3;
    h.layout.ntokens = 4;
    h.layout.loose = true;
  }
  return true;
}

} // namespace zc::frames
