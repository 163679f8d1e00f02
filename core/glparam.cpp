#include "glparam.h"

#include <cstdio>
#include <cstdlib>

#include "core.h"

namespace zc {

char Glparamfile[GLPARAMLEN] = "data/param";

void glparam(double& eyex, double& eyey, double& eyez) {
  State& s = sim;
  // Formatted reads on purpose: a value that cannot be read keeps its start value.
  std::FILE* fp = std::fopen(Glparamfile, "r");
  if (!fp) {
    std::fprintf(stderr, "%s : no such file.\n", Glparamfile);
    std::exit(-1);
  }
  if (std::fscanf(fp, "%lf", &s.sphere0) != 1) {}
  if (!(s.sphere0 >= 0.0)) s.sphere0 = 0.5;
  if (std::fscanf(fp, "%lf", &s.stress0) != 1) {}
  if (std::fscanf(fp, "%lf%lf%lf", &eyex, &eyey, &eyez) != 3) {}
  std::fprintf(stderr, "(std.sphere)%12.5e\n", s.sphere0);
  std::fprintf(stderr, "(std.stress)%12.5e\n", s.stress0);
  std::fprintf(stderr, "(View point)%lf %lf %lf\n", eyex, eyey, eyez);
  if (std::fscanf(fp, "%d", &s.Gstep) != 1) {}
  std::fprintf(stderr, "(Gstep)%d\n", s.Gstep);
  std::fclose(fp);
  // The run driver divides 50 by Gstep.
  if (s.Gstep < 1 || s.Gstep > 50) fail(Glparamfile, "Gstep %d is outside 1..50.", s.Gstep);
}

} // namespace zc
