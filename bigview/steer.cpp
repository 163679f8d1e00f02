/*
 * Finds the mass-weighted mean position of the held atoms, and turns its offset from a target into
 * a spring force split among them.
 */
#include "steer.h"

namespace zc::big {

void steeranchor(const float* pos, const double* mass, const std::vector<int>& atoms, double* a) {
  double m = 0, s[3] = {0, 0, 0};
  for (int i : atoms) {
    m += mass[i];
    for (int k = 0; k < 3; ++k) s[k] += mass[i] * pos[3 * i + k];
  }
  for (int k = 0; k < 3; ++k) a[k] = s[k] / m;
}

void steerforces(const double* mass, const std::vector<int>& atoms, const double* a,
                 const double* t, double k, double scale, double* total, std::vector<float>& out) {
  double m = 0;
  for (int i : atoms) m += mass[i];
  for (int c = 0; c < 3; ++c) total[c] = k * (t[c] - a[c]);
  out.resize(3 * atoms.size());
  for (std::size_t j = 0; j < atoms.size(); ++j) {
    // Masses 16, 1 and 1 take 16/18, 1/18 and 1/18 of the force. Only these shares are scaled;
    // total is not.
    const double share = atoms.size() == 1 ? 1.0 : mass[atoms[j]] / m;
    for (int c = 0; c < 3; ++c) out[3 * j + c] = static_cast<float>(total[c] * share * scale);
  }
}

} // namespace zc::big
