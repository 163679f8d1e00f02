// The atomic virial stresses and their average over a window of frame steps.
#include "core.h"

namespace zc {

namespace {

struct Component {
  double* cur;
  double* sum;
  double* disp;
};

} // namespace

// Adds the current stresses to the window sums and refreshes the displayed means. With Nstr = 10
// and one call per step from 1, steps 1 to 9 show a running mean, step 10 shows the mean of ten,
// and steps 11 to 19 keep it until step 20.
void stress() {
  State& s = sim;
  const Component c[6] = {{s.Sxx, s.Sxxta, s.Sxxdisp}, {s.Syy, s.Syyta, s.Syydisp},
                          {s.Szz, s.Szzta, s.Szzdisp}, {s.Sxy, s.Sxyta, s.Sxydisp},
                          {s.Syz, s.Syzta, s.Syzdisp}, {s.Szx, s.Szxta, s.Szxdisp}};
  const int n = s.Nmole;
  for (const Component& k : c)
    for (int i = 0; i < n; ++i) k.sum[i] += k.cur[i];
  // Counts the sample just added, so the divisor is at least 1.
  const int ns = s.Nstave + 1;
  if (s.Ns < s.Nstr)
    for (const Component& k : c)
      for (int i = 0; i < n; ++i) k.disp[i] = k.sum[i] / ns;
  if (s.Ns % s.Nstr == 0) {
    for (const Component& k : c)
      for (int i = 0; i < n; ++i) {
        k.disp[i] = k.sum[i] / ns;
        // The sum and Nstave must restart together, or the next mean would divide by the wrong
        // count.
        k.sum[i] = 0.0;
      }
    s.Nstave = 0;
  } else {
    s.Nstave = ns;
  }
}

void clearstress() {
  State& s = sim;
  double* all[12] = {s.Sxxta,   s.Syyta,   s.Szzta,   s.Sxyta,   s.Syzta,   s.Szxta,
                     s.Sxxdisp, s.Syydisp, s.Szzdisp, s.Sxydisp, s.Syzdisp, s.Szxdisp};
  for (double* a : all)
    for (int i = 0; i < s.Nmole; ++i) a[i] = 0.0;
  s.Nstave = 0;
  s.Nstr = s.Nsg / 50;
}

} // namespace zc
