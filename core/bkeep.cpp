// The pair lists: bonded carbon candidates and the Lennard-Jones lists, with their skins.
#include "core.h"
#include "listmove.h"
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
      // A sum of squares is never below one of its terms: each axis alone
      // can rule a pair out, as the full test would.
      const double dx = mimage(s.X[k] - s.X[j], c.Lx, c.px);
      if (dx * dx >= reachb) continue;
      const double dy = mimage(s.Y[k] - s.Y[j], c.Ly, c.py);
      if (dy * dy >= reachb) continue;
      const double dz = mimage(s.Z[k] - s.Z[j], c.Lz, c.pz);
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
      const double dx = mimage(s.X[k] - s.X[j], c.Lx, c.px);
      if (dx * dx > reachl) continue;
      const double dy = mimage(s.Y[k] - s.Y[j], c.Ly, c.py);
      if (dy * dy > reachl) continue;
      const double dz = mimage(s.Z[k] - s.Z[j], c.Lz, c.pz);
      if (dx * dx + dy * dy + dz * dz <= reachl) {
        s.Illlj[kl] = j;
        s.Jlllj[kl] = k;
        ++kl;
      }
    }
  }
  s.Kkljm = kl;
  ++Candidategen;
  listmark();
}

} // namespace zc
