// The pair lists: bonded carbon candidates and the Lennard-Jones lists, with their skins.
#include "core.h"
#include "mimage.h"
#include "nearlist.h"

namespace zc {

void bkeep() {
  State& s = sim;
  const Cell c = cell();
  const int n = s.Nmole;
  const int* spe = s.Ispe;

  const double tb = 1.3 * s.Rc2;
  const double reachb = tb * tb;
  int kb = 0;
  for (int j = 0; j < n - 1; ++j) {
    for (int k = j + 1; k < n; ++k) {
      if (spe[j] + spe[k] > 4) continue;
      double dx, dy, dz;
      separation(c, j, k, dx, dy, dz);
      if (dx * dx + dy * dy + dz * dz < reachb) {
        s.Ill[kb] = j;
        s.Jll[kb] = k;
        ++kb;
      }
    }
  }
  s.Kkm = kb;

  const double tl = 1.3 * s.Rcljc;
  const double reachl = tl * tl;
  int kl = 0;
  for (int j = 0; j < n - 1; ++j) {
    for (int k = j + 1; k < n; ++k) {
      int code = spe[j] + spe[k];
      if (code != 3 && code < 5) continue;
      double dx, dy, dz;
      separation(c, j, k, dx, dy, dz);
      if (dx * dx + dy * dy + dz * dz <= reachl) {
        s.Illlj[kl] = j;
        s.Jlllj[kl] = k;
        ++kl;
      }
    }
  }
  s.Kkljm = kl;
  ++Candidategen;
}

} // namespace zc
