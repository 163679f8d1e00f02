/*
 * Parses a line-based run description into a LammpsRun. Each line is cut at '#', split at blanks
 * and dispatched on its first word; the number parsers check range and form before a value is
 * stored. A key may appear once, in whatever order, so checks that involve several keys wait until
 * the whole text is read. The limits LAMMPS itself sets are tested last, through lammps_refusal().
 * Prescriptions and group_ids have no key here and keep their empty defaults.
 */
#include "lammps_runfile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "printable.h"

namespace zc {

namespace {

// A line ending in CR LF ends in white space too.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Copies each word into its own string, which gives the number parsers the terminating null that a
// view into the text lacks.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !blank(line[j])) ++j;
    if (j > i) w.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}

// The whole word must be the number: "12x" stops at x and is refused. ERANGE catches values that
// strtoll clamps to its limits. out is written only on success.
bool integer(const std::string& t, long long lo, long long hi, long long& out) {
  if (t.empty() || t.size() > 24) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The finite test also covers overflow, which strtod returns as infinity, and the words inf and
// nan, which it accepts as numbers.
bool real(const std::string& t, double& out) {
  if (t.empty() || t.size() > 40) return false;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Free text goes into comments of the script: one line of printable ASCII.
bool text(std::string_view t) {
  if (t.size() > 200) return false;
  for (unsigned char c : t)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

} // namespace

bool read_lammps_run(std::string_view all, LammpsRun& r, std::string& why) {
  // Starts from the defaults, so nothing of an earlier description survives; a refusal further
  // down leaves r partly filled.
  r = LammpsRun{};
  r.what = "structure exported by tools/exportlammps.py";
  r.velocities = "from the structure";
  bool seen_free = false, have_atoms = false, have_steps = false, have_dt = false;
  std::vector<std::string> seen;
  std::size_t pos = 0;
  for (int lineno = 1; pos < all.size(); ++lineno) {
    std::size_t nl = all.find('\n', pos);
    if (nl == std::string_view::npos) nl = all.size();
    std::string_view line = all.substr(pos, nl - pos);
    // On a last line without a newline nl is the size, so pos passes the end and the loop stops.
    pos = nl + 1;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    const std::string& k = w[0];
    auto fail = [&](const char* what) {
      why = "line " + std::to_string(lineno) + ": " + printable(k) + " " + what;
      return false;
    };
    for (const std::string& s : seen)
      if (s == k) return fail("is given twice.");
    seen.push_back(k);
    const std::size_t nv = w.size() - 1;
    long long n = 0;
    if (k == "what" || k == "velocities") {
      // Takes the text from the line instead of the words, which keeps the spacing inside it. The
      // first match of k is the key itself, as only blanks can precede it.
      std::string_view rest = line.substr(line.find(k) + k.size());
      while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
      while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
      if (rest.empty() || !text(rest)) return fail("needs one line of printable text.");
      (k == "what" ? r.what : r.velocities) = std::string(rest);
    } else if (k == "boundary") {
      if (nv != 3) return fail("needs three of p and m.");
      for (int a = 0; a < 3; ++a) {
        if (w[1 + a] != "p" && w[1 + a] != "m") return fail("needs three of p and m.");
        r.per[a] = w[1 + a] == "p";
      }
    } else if (k == "masses") {
      if (nv != 3) return fail("needs three masses.");
      for (int t = 0; t < 3; ++t)
        if (!real(w[1 + t], r.mass[t]) || !(r.mass[t] > 0.0) || r.mass[t] > 1e6)
          return fail("needs three masses above 0 (at most 1e6).");
    } else if (k == "thermostat") {
      if (nv != 1) return fail("needs one of off, fixed, ramp.");
      if (w[1] == "off")
        r.thermostat = Thermostat::Off;
      else if (w[1] == "fixed")
        r.thermostat = Thermostat::Fixed;
      else if (w[1] == "ramp")
        r.thermostat = Thermostat::Ramp;
      else
        return fail("needs one of off, fixed, ramp.");
    } else if (k == "timestep" || k == "target" || k == "rate") {
      double v = 0.0;
      if (nv != 1 || !real(w[1], v)) return fail("needs one finite number.");
      if (k == "timestep") {
        if (!(v > 0.0) || v > 1.0) return fail("is not above 0 and at most 1 ps.");
        r.dt_ps = v;
        have_dt = true;
      } else if (k == "target") {
        if (v < 0.0 || v > 1e9) return fail("is not within 0 .. 1e9 K.");
        r.target = v;
      } else {
        if (std::fabs(v) > 1e12) return fail("is beyond 1e12 K/ps.");
        r.rate = v;
      }
    } else if (k == "atoms" || k == "free" || k == "every" || k == "steps" || k == "dump") {
      // A run may have no free atoms or no steps, but a count of atoms or an interval of 0 makes
      // no sense.
      const long long lo = (k == "free" || k == "steps") ? 0 : 1;
      if (nv != 1 || !integer(w[1], lo, kLammpsMaxInt, n)) {
        why = "line " + std::to_string(lineno) + ": " + k + " needs a whole number within " +
              std::to_string(lo) + " .. " + std::to_string(kLammpsMaxInt) + ".";
        return false;
      }
      if (k == "atoms") r.natoms = n, have_atoms = true;
      else if (k == "free") r.nfree = n, seen_free = true;
      else if (k == "every") r.every = static_cast<int>(n);
      else if (k == "steps") r.steps = n, have_steps = true;
      else r.dump_every = n;
    } else {
      why = "line " + std::to_string(lineno) + ": unknown key " + printable(k) + ".";
      return false;
    }
  }
  if (!have_atoms || !have_steps || !have_dt) {
    why = "atoms, steps and timestep are needed.";
    return false;
  }
  if (!seen_free) r.nfree = r.natoms;
  if (r.nfree > r.natoms) {
    why = "free is more than atoms.";
    return false;
  }
  // No flag records whether masses were given: the default of 0 cannot come from the file, where
  // the key demands values above 0.
  for (double mass : r.mass)
    if (!(mass > 0.0)) {
      why = "masses are needed.";
      return false;
    }
  why = lammps_refusal(r);
  return why.empty();
}

} // namespace zc
