// The pair lists: bonded carbon candidates and the Lennard-Jones lists, with their skins.
#include "core.h"
#include "listmove.h"
#include "mimage.h"
#include "nearlist.h"
#include "pairscan.h"

namespace zc {

void bkeep() {
  State& s = sim;
  const Cell c = cell();
  const int n = s.Nmole;

  // Bonded candidates: pair codes up to 4, within 1.3 Rc2 (strictly).
  bool bonded[NPCODE] = {};
  for (int code = 0; code <= 4; ++code) bonded[code] = true;
  const double tb = 1.3 * s.Rc2;
  bool bchanged = false;
  s.Kkm = pairscan(n, c, bonded, tb * tb, true, s.Ill, s.Jll, s.Kkm, bchanged);

  // Lennard-Jones candidates: pair code 3 and codes 5 and above, within
  // 1.3 Rcljc.
  bool lj[NPCODE] = {};
  lj[3] = true;
  for (int code = 5; code < NPCODE; ++code) lj[code] = true;
  const double tl = 1.3 * s.Rcljc;
  bool lchanged = false;
  s.Kkljm = pairscan(n, c, lj, tl * tl, false, s.Illlj, s.Jlllj, s.Kkljm, lchanged);
  // What follows a list need not follow a rebuild that changed nothing.
  if (bchanged) ++Bondcandgen;
  if (lchanged) ++Candidategen;
  listmark();
}

} // namespace zc
