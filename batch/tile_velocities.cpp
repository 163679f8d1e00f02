/*
 * Fills v with one tile's velocities, x, y and z side by side for each atom, starting from a copy
 * of the loaded state's. Tile 0, or any tile when same is set, stops there. Otherwise one random
 * stream, fixed by seed and tile number, runs through the bodies in turn. A body's free atoms get
 * normal deviates, which are stripped of net momentum, scaled to the old thermal energy and
 * shifted by the old centre-of-mass velocity.
 */
#include "tile_velocities.h"

#include <cmath>

#include "core.h"

namespace zc {

namespace {

std::uint64_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Uniform in (-1, 1), from the top 53 bits.
double uniform(std::uint64_t& x) {
  return static_cast<double>(splitmix(x) >> 11) * 0x1.0p-52 - 1.0;
}

// ln s for s in (0, 1] with IEEE arithmetic alone (frexp is exact), so that the
// draws are the same whatever the C library.
double ln(double s) {
  constexpr double kLn2 = 0.69314718055994530942;
  int e = 0;
  double m = std::frexp(s, &e);
  if (m < 0.70710678118654752440) {
    m *= 2.0;
    --e;
  }
  // With m in [0.707, 1.414), |t| stays below 0.172 and the series ln m = 2(t + t^3/3 + ...)
  // converges fast. For s = 0.25, frexp gives m = 0.5, e = -1; doubling makes m = 1, e = -2, so t
  // = 0 and the result is -2 ln 2.
  const double t = (m - 1.0) / (m + 1.0), t2 = t * t;
  double term = t, sum = 0.0;
  for (int k = 1; k < 48; k += 2) {
    sum += term / k;
    term *= t2;
  }
  return 2.0 * sum + e * kLn2;
}

// Standard normal deviate (Marsaglia's polar method).
double gauss(std::uint64_t& x) {
  for (;;) {
    const double u = uniform(x), w = uniform(x);
    const double s = u * u + w * w;
    // s = 0 would divide by zero; a rejected pair just advances the stream.
    if (s > 0.0 && s < 1.0) return u * std::sqrt(-2.0 * ln(s) / s);
  }
}

} // namespace

void tile_velocities(const TileVelocities& how, long long t, std::vector<double>& v) {
  const State& s = sim;
  const int n = s.Nmole;
  v.assign(3 * static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    v[3 * i] = s.Vx[i];
    v[3 * i + 1] = s.Vy[i];
    v[3 * i + 2] = s.Vz[i];
  }
  if (how.same || t == 0) return;
  std::uint64_t x = how.seed;
  x = splitmix(x) ^ static_cast<std::uint64_t>(t);
  for (int body : {1, 2, 4}) {
    // Masses in units of species 1's: the kinetic energies compare as ratios.
    const double m = s.Tmas[body] / s.Tmas[1];
    double mt = 0.0, p[3] = {0.0, 0.0, 0.0};
    int count = 0;
    for (int i = 0; i < n; ++i) {
      if (s.Ispe[i] != body || s.Ibflag[i] != 0) continue;
      ++count;
      mt += m;
      for (int a = 0; a < 3; ++a) p[a] += m * v[3 * i + a];
    }
    // A lone atom has no motion about its own centre, and an empty body has no mass to divide by.
    if (count < 2) continue;
    const double vc[3] = {p[0] / mt, p[1] / mt, p[2] / mt};
    double k0 = 0.0;
    for (int i = 0; i < n; ++i) {
      if (s.Ispe[i] != body || s.Ibflag[i] != 0) continue;
      for (int a = 0; a < 3; ++a) {
        const double d = v[3 * i + a] - vc[a];
        k0 += m * d * d;
      }
    }
    if (!(k0 > 0.0)) continue;
    double q[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i) {
      if (s.Ispe[i] != body || s.Ibflag[i] != 0) continue;
      for (int a = 0; a < 3; ++a) {
        v[3 * i + a] = gauss(x);
        q[a] += m * v[3 * i + a];
      }
    }
    double k1 = 0.0;
    for (int i = 0; i < n; ++i) {
      if (s.Ispe[i] != body || s.Ibflag[i] != 0) continue;
      for (int a = 0; a < 3; ++a) {
        v[3 * i + a] -= q[a] / mt;
        k1 += m * v[3 * i + a] * v[3 * i + a];
      }
    }
    if (!(k1 > 0.0)) continue;
    // Energy goes as speed squared: k0 = 8 and k1 = 2 give f = 2.
    const double f = std::sqrt(k0 / k1);
    for (int i = 0; i < n; ++i) {
      if (s.Ispe[i] != body || s.Ibflag[i] != 0) continue;
      for (int a = 0; a < 3; ++a) v[3 * i + a] = v[3 * i + a] * f + vc[a];
    }
  }
}

} // namespace zc
