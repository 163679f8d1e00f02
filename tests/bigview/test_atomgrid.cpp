// The grid's picking and bonds against the plain search over every atom, in
// dense random clusters where spheres overlap and rays pass between them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "atomgrid.h"

using zc::big::AtomGrid;

namespace {

// The first sphere along the ray by looking at all of them.
long long bruteforce(const std::vector<float>& s, const double* o, const double* d, double& best) {
  // Stays -1, with best at HUGE_VAL, when the ray meets no sphere.
  long long hit = -1;
  best = HUGE_VAL;
  for (std::size_t a = 0; a < s.size() / 4; ++a) {
    const double c[3] = {s[4 * a] - o[0], s[4 * a + 1] - o[1], s[4 * a + 2] - o[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // In units of d's length, so d need not be normalised.
    const double t0 = (c[0] * d[0] + c[1] * d[1] + c[2] * d[2]) / dd; // nearest approach
    const double q[3] = {c[0] - t0 * d[0], c[1] - t0 * d[1], c[2] - t0 * d[2]};
    const double m2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    const double r = s[4 * a + 3];
    // Past this test r * r - m2 is not negative, so the square roots below are real.
    if (m2 > r * r) continue;
    double t = t0 - std::sqrt((r * r - m2) / dd);
    // The entry lies behind the origin, so take the exit. From the centre of a sphere of radius
    // 0.5 with d of length 1, t0 is 0, the entry -0.5 and the exit 0.5.
    if (t < 0) t = t0 + std::sqrt((r * r - m2) / dd);
    // The strict comparison leaves an exact tie with the lower index.
    if (t >= 0 && t < best) {
      best = t;
      hit = static_cast<long long>(a);
    }
  }
  return hit;
}

// Four floats per sphere, x, y, z and radius, with centres in a cube of the given side about the
// origin. The same seed repeats the same cluster.
std::vector<float> cluster(int n, double side, double rmin, double rmax, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-side / 2, side / 2), r(rmin, rmax);
  std::vector<float> s;
  for (int a = 0; a < n; ++a) {
    s.push_back(static_cast<float>(u(g)));
    s.push_back(static_cast<float>(u(g)));
    s.push_back(static_cast<float>(u(g)));
    s.push_back(static_cast<float>(r(g)));
  }
  return s;
}

} // namespace

TEST(AtomGrid, PicksTheSphereTheRayMeetsFirst) {
  struct Case {
    int n;
    double side, rmin, rmax, cell;
  };
  // Dense and overlapping; sparse; a cell far smaller than the spheres.
  const Case cases[] = {{3000, 12, 0.4, 0.9, 2.0}, {400, 60, 0.2, 1.5, 2.0}, {2000, 10, 0.5, 0.6, 0.1}};
  std::mt19937 g(7);
  std::normal_distribution<double> dir(0, 1);
  std::uniform_real_distribution<double> at(-8, 8);
  for (const Case& c : cases) {
    const auto s = cluster(c.n, c.side, c.rmin, c.rmax, 11u + c.n);
    AtomGrid grid;
    grid.build(s.data(), c.n, static_cast<float>(c.cell));
    int hits = 0, rays = 0;
    for (int k = 0; k < 3000; ++k) {
      // From outside the cluster towards a point in it, any direction.
      double d[3] = {dir(g), dir(g), dir(g)};
      // Scales -8..8 to the cluster's half side: for side 12, -6..6.
      const double t[3] = {at(g) * c.side / 16, at(g) * c.side / 16, at(g) * c.side / 16};
      // The ray reaches the target at parameter 3 * side, 36 for side 12, whatever the length of
      // d.
      const double o[3] = {t[0] - 3 * c.side * d[0], t[1] - 3 * c.side * d[1], t[2] - 3 * c.side * d[2]};
      double best;
      const long long want = bruteforce(s, o, d, best);
      const long long got = grid.pick(o, d);
      ++rays;
      if (want >= 0) ++hits;
      if (got != want) {
        // Only a tie within rounding may go either way.
        ASSERT_GE(got, 0) << "ray " << k;
        double other;
        std::vector<float> one(s.begin() + 4 * got, s.begin() + 4 * got + 4);
        // Measures the grid's sphere alone; if the plain search hit something but the ray misses
        // this one, other is HUGE_VAL and the check fails.
        bruteforce(one, o, d, other);
        EXPECT_NEAR(other, best, 1e-9 * (1 + best)) << "ray " << k << " n " << c.n;
      }
    }
    EXPECT_GT(hits, rays / 10); // the table means something
  }
}

TEST(AtomGrid, RaysThatMissFindNothing) {
  const auto s = cluster(500, 10, 0.3, 0.5, 3);
  AtomGrid grid;
  grid.build(s.data(), 500, 1.0f);
  // The cluster reaches at most 5.5 from the origin on each axis, so a ray along z at x = y = 100
  // cannot touch it.
  const double o[3] = {100, 100, 100}, away[3] = {1, 0.5, 0.25}, along[3] = {0, 0, -1};
  EXPECT_EQ(grid.pick(o, away), -1);
  EXPECT_EQ(grid.pick(o, along), -1); // passes the cluster by
  AtomGrid empty;
  empty.build(nullptr, 0, 1.0f);
  EXPECT_EQ(empty.pick(o, along), -1);
}

TEST(AtomGrid, BondsAreThePairsWithinReach) {
  const int n = 1500;
  const auto s = cluster(n, 14, 0.3, 0.3, 5);
  std::vector<std::uint8_t> kind(n);
  for (int a = 0; a < n; ++a) kind[a] = a % 2;
  // Indexed by kind[i] * 2 + kind[j]; the two mixed entries are equal, so the order within a pair
  // does not matter.
  const float reach[4] = {1.2f, 1.5f, 1.5f, 1.8f};
  AtomGrid grid;
  // The cell equals the longest reach in the table.
  grid.build(s.data(), n, 1.8f);
  std::vector<std::uint32_t> pairs;
  grid.bonds(kind.data(), reach, 2, pairs);
  std::vector<std::pair<int, int>> got, want;
  for (std::size_t k = 0; k < pairs.size(); k += 2) got.emplace_back(pairs[k], pairs[k + 1]);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const float dx = s[4 * j] - s[4 * i], dy = s[4 * j + 1] - s[4 * i + 1],
                  dz = s[4 * j + 2] - s[4 * i + 2];
      const float r = reach[kind[i] * 2 + kind[j]];
      if (dx * dx + dy * dy + dz * dz < r * r) want.emplace_back(i, j);
    }
  // The loops above build want already sorted with i < j, so a pair reported twice or higher index
  // first fails the comparison.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  EXPECT_GT(want.size(), 100u);
}
