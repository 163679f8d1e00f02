// Reads the graphics parameter file data/param.
#include "glparam.h"

#include <cerrno>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core.h"
#include "infile.h"
#include "modelcheck.h"
#include "printable.h"

namespace zc {

char Glparamfile[GLPARAMLEN] = "data/param";

namespace {

// A value that was read but cannot be computed with is refused; one that
// could not be read at all keeps its start value, as before.
void finite(double v, const char* name) {
  std::string why;
  if (!checkfinite(name, v, why)) fail(Glparamfile, "%s", why.c_str());
}

// Up to n numbers as one formatted read would take them, stopping at the
// first that cannot be read (it and the rest keep their start values). A
// number with characters after it is refused as that entry's error rather
// than leaving them to be misread as the next entry.
void read_numbers(std::FILE* fp, double* const* v, const char* const* names, int n) {
  for (int k = 0; k < n; ++k) {
    if (std::fscanf(fp, " ") != 0) {}
    const long at = std::ftell(fp);
    double got;
    if (std::fscanf(fp, "%lf", &got) != 1) return;
    const int next = std::fgetc(fp);
    if (next != EOF && !std::isspace(next)) {
      char tok[64] = "";
      if (at >= 0 && std::fseek(fp, at, SEEK_SET) == 0 && std::fscanf(fp, "%63s", tok) != 1)
        tok[0] = '\0';
      fail(Glparamfile, "%s '%s' is not a number.", names[k], printable(tok).c_str());
    }
    *v[k] = got;
  }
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
  // Closed also when a refusal unwinds (the fuzz build's refusal throws).
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(Glparamfile, "r"),
                                                             std::fclose);
  std::FILE* fp = file.get();
  if (!fp) {
    std::fprintf(stderr, "%s : no such file.\n", Glparamfile);
    std::exit(-1);
  }
  const char* const sphere[] = {"sphere0"};
  double* const sv[] = {&s.sphere0};
  read_numbers(fp, sv, sphere, 1);
  // Not a number is not "below 0" to be replaced: it is refused as infinity is.
  if (std::isnan(s.sphere0)) finite(s.sphere0, "sphere0");
  if (!(s.sphere0 >= 0.0)) s.sphere0 = 0.5;
  finite(s.sphere0, "sphere0");
  const char* const stress[] = {"stress0"};
  double* const tv[] = {&s.stress0};
  read_numbers(fp, tv, stress, 1);
  finite(s.stress0, "stress0");
  const char* const eye[] = {"Eyex", "Eyey", "Eyez"};
  double* const ev[] = {&eyex, &eyey, &eyez};
  read_numbers(fp, ev, eye, 3);
  finite(eyex, "Eyex");
  finite(eyey, "Eyey");
  finite(eyez, "Eyez");
  std::fprintf(stderr, "(std.sphere)%12.5e\n", s.sphere0);
  std::fprintf(stderr, "(std.stress)%12.5e\n", s.stress0);
  std::fprintf(stderr, "(View point)%lf %lf %lf\n", eyex, eyey, eyez);
  read_gstep(fp, s.Gstep);
  std::fprintf(stderr, "(Gstep)%d\n", s.Gstep);
  std::string why;
  if (!checkgstep(s.Gstep, why)) fail(Glparamfile, "%s", why.c_str());
}

} // namespace zc
