// Reads the graphics parameter file data/param.
#include "glparam.h"

#include <cerrno>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core.h"
#include "infile.h"
#include "printable.h"

namespace zc {

char Glparamfile[GLPARAMLEN] = "data/param";

namespace {

// A value that was read but cannot be computed with is refused; one that
// could not be read at all keeps its start value, as before.
void finite(double v, const char* name) {
  if (!std::isfinite(v)) fail(Glparamfile, "%s is not a finite number.", name);
}

// Gstep as a formatted integer read would take it, but whole: a token
// without leading digits is unreadable (Gstep stays 0), while trailing
// characters or a value beyond an int are refused rather than cut or wrapped.
void read_gstep(std::FILE* fp, int& gstep) {
  char tok[64];
  if (std::fscanf(fp, "%63s", tok) != 1) return;
  const int next = std::fgetc(fp);
  const bool cut = next != EOF && !std::isspace(next); // longer than tok holds
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(tok, &end, 10);
  if (end == tok) return;
  if (*end != '\0') fail(Glparamfile, "Gstep '%s' is not an integer.", printable(tok).c_str());
  if (cut || errno == ERANGE || v < INT_MIN || v > INT_MAX)
    fail(Glparamfile, "Gstep '%s' is out of range.", printable(tok).c_str());
  gstep = static_cast<int>(v);
}

} // namespace

void glparam(double& eyex, double& eyey, double& eyez) {
  State& s = sim;
  if (!checkfile(Glparamfile)) {
    std::fprintf(stderr, "%s : no such file.\n", Glparamfile);
    std::exit(-1);
  }
  // Formatted reads on purpose: a value that cannot be read keeps its start value.
  std::FILE* fp = std::fopen(Glparamfile, "r");
  if (!fp) {
    std::fprintf(stderr, "%s : no such file.\n", Glparamfile);
    std::exit(-1);
  }
  if (std::fscanf(fp, "%lf", &s.sphere0) != 1) {}
  if (!(s.sphere0 >= 0.0)) s.sphere0 = 0.5;
  finite(s.sphere0, "sphere0");
  if (std::fscanf(fp, "%lf", &s.stress0) != 1) {}
  finite(s.stress0, "stress0");
  if (std::fscanf(fp, "%lf%lf%lf", &eyex, &eyey, &eyez) != 3) {}
  finite(eyex, "Eyex");
  finite(eyey, "Eyey");
  finite(eyez, "Eyez");
  std::fprintf(stderr, "(std.sphere)%12.5e\n", s.sphere0);
  std::fprintf(stderr, "(std.stress)%12.5e\n", s.stress0);
  std::fprintf(stderr, "(View point)%lf %lf %lf\n", eyex, eyey, eyez);
  read_gstep(fp, s.Gstep);
  std::fprintf(stderr, "(Gstep)%d\n", s.Gstep);
  std::fclose(fp);
  // The run driver divides 50 by Gstep.
  if (s.Gstep < 1 || s.Gstep > 50) fail(Glparamfile, "Gstep %d is outside 1..50.", s.Gstep);
}

} // namespace zc
