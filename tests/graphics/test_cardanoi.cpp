// Principal stresses and directions: the invariants, the eigen-equation and
// an orthonormal frame, on ordinary tensors and on the degenerate ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cardanoi.h"

namespace {

struct Tensor {
  const char* name;
  double xx, yy, zz, xy, yz, zx;
};

struct Result {
  double s[3];
  double e[3][3]; // e[k] is the direction of s[k]
};

Result solve(const Tensor& t) {
  Result r;
  zc::cardanoi(t.xx, t.yy, t.zz, t.xy, t.yz, t.zx, &r.s[0], &r.s[1], &r.s[2], &r.e[0][0],
               &r.e[0][1], &r.e[0][2], &r.e[1][0], &r.e[1][1], &r.e[1][2], &r.e[2][0],
               &r.e[2][1], &r.e[2][2]);
  return r;
}

// R diag(a, b, c) R^T with R the rotation by `angle` about the unit axis u.
Tensor rotated(const char* name, double a, double b, double c, double ux, double uy, double uz,
               double angle) {
  const double n = std::sqrt(ux * ux + uy * uy + uz * uz);
  ux /= n, uy /= n, uz /= n;
  const double cs = std::cos(angle), sn = std::sin(angle), k = 1 - cs;
  const double R[3][3] = {{cs + ux * ux * k, ux * uy * k - uz * sn, ux * uz * k + uy * sn},
                          {uy * ux * k + uz * sn, cs + uy * uy * k, uy * uz * k - ux * sn},
                          {uz * ux * k - uy * sn, uz * uy * k + ux * sn, cs + uz * uz * k}};
  const double d[3] = {a, b, c};
  double T[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) T[i][j] += R[i][l] * d[l] * R[j][l];
  return {name, T[0][0], T[1][1], T[2][2], T[0][1], T[1][2], T[2][0]};
}

// How far a result may be off: the frame from orthonormal, and the stresses
// (and T e - s e) by fractions of the stresses' spread and of their size.
struct Tolerance {
  double frame, spread, size;
};

void check(const Tensor& t, const Tolerance& allowed) {
  SCOPED_TRACE(t.name);
  const Result r = solve(t);
  for (double v : r.s) ASSERT_TRUE(std::isfinite(v));
  for (const auto& e : r.e)
    for (double v : e) ASSERT_TRUE(std::isfinite(v));

  EXPECT_LE(r.s[0], r.s[1]);
  EXPECT_LE(r.s[1], r.s[2]);

  const double size = std::max(std::fabs(r.s[0]), std::fabs(r.s[2]));
  const double tol = allowed.spread * (r.s[2] - r.s[0]) + allowed.size * size;
  const double dir_tol = allowed.frame;
  EXPECT_NEAR(r.s[0] + r.s[1] + r.s[2], t.xx + t.yy + t.zz, 3 * tol);
  const double det = t.xx * t.yy * t.zz + 2 * t.xy * t.yz * t.zx - t.xx * t.yz * t.yz -
                     t.yy * t.zx * t.zx - t.zz * t.xy * t.xy;
  EXPECT_NEAR(r.s[0] * r.s[1] * r.s[2], det, 3 * tol * size * size + 1e-300);

  const double T[3][3] = {{t.xx, t.xy, t.zx}, {t.xy, t.yy, t.yz}, {t.zx, t.yz, t.zz}};
  for (int k = 0; k < 3; ++k) {
    for (int l = 0; l < 3; ++l) {
      const double d = r.e[k][0] * r.e[l][0] + r.e[k][1] * r.e[l][1] + r.e[k][2] * r.e[l][2];
      EXPECT_NEAR(d, k == l ? 1.0 : 0.0, dir_tol) << "e" << k + 1 << ".e" << l + 1;
    }
    for (int i = 0; i < 3; ++i) {
      const double Te = T[i][0] * r.e[k][0] + T[i][1] * r.e[k][1] + T[i][2] * r.e[k][2];
      EXPECT_NEAR(Te, r.s[k] * r.e[k][i], 2 * tol) << "(T e" << k + 1 << ")_" << i;
    }
  }
}

TEST(Cardanoi, DistinctPrincipalStresses) {
  const std::vector<Tensor> cases = {
      {"worked example", 2, 1, 0, 0.5, 0.3, 0.2},
      {"diagonal, descending", 3, 2, 1, 0, 0, 0},
      {"diagonal, mixed order and signs", -1, -5, 4, 0, 0, 0},
      {"x principal, coupled y and z", 2, 1, 0, 0, 0.3, 0},
      {"y principal, coupled z and x", 2, 1, 0, 0, 0, 0.4},
      {"z principal, coupled x and y", 2, 1, 0, 0.7, 0, 0},
      {"all compressive", -4, -2, -3, 0.5, -0.4, 0.3},
      {"pascal-sized", 3e9, -2e9, 5e8, 1.2e9, -7e8, 4e8},
      {"mean 50 times the spread", 100 + 2, 100 + 1, 100, 0.5, 0.3, 0.2},
      rotated("rotated (1, 2, 5)", 1, 2, 5, 0.3, -0.5, 0.8, 0.9),
      rotated("rotated (-3, 0, 7)", -3, 0, 7, 1, 1, 0, 2.2),
      rotated("rotated, one direction nearly without x", 1, 2, 5, 1, 0, 0, 0.6),
  };
  // Single-precision pi puts errors of about 1e-7 of the spread into the
  // stresses; a direction with a small x component takes them up more.
  for (const Tensor& t : cases) check(t, {2e-5, 2e-5, 1e-13});
}

// A mean normal stress far above the spread leaves the cubic's coefficients
// with too few digits for the spread: stresses are then right only to
// rounding of their size, but the frame stays orthonormal.
TEST(Cardanoi, LargeMeanOverATinySpreadKeepsAnOrthonormalFrame) {
  const std::vector<Tensor> cases = {
      {"mean 1e6, spread 2", 1e6 + 2, 1e6 + 1, 1e6, 0.5, 0.3, 0.2},
      {"mean -3e9, spread 3e4", -3e9 + 1e4, -3e9 - 2e4, -3e9, 5e3, -8e3, 2e3},
      {"mean 1e4, spread 1e-2", 1e4, 1e4 + 1e-2, 1e4 - 1e-2, 3e-3, 0, 4e-3},
      {"mean 1, spread 1e-3", 0.99918248817463906, 0.99981440670622568, 1.0002442010183208,
       -0.00017161338907871481, 0.00085783658360652471, -0.00021978263252842069},
      {"mean 1, spread 1e-4", 0.99995604610444133, 1.0000051687318874, 0.99994374352876492,
       -8.114611076630185e-05, 7.0268516968205358e-05, -5.3082415411033627e-05},
  };
  for (const Tensor& t : cases) check(t, {1e-4, 0, 1e-5});
}

TEST(Cardanoi, TwoCoincidingStressesGiveAnOrthonormalFrame) {
  const std::vector<Tensor> cases = {
      {"diag(1, 1, 2)", 1, 1, 2, 0, 0, 0},
      {"diag(0, 1, 1)", 0, 1, 1, 0, 0, 0},
      {"diag(3, 1, 1)", 3, 1, 1, 0, 0, 0},
      {"diag(2, 1, 2)", 2, 1, 2, 0, 0, 0},
      {"(2, 0.5, 0.5) about (1, 1, 1)", 1, 1, 1, 0.5, 0.5, 0.5},
      {"(-1, -1, 0.5) about (1, 1, 1)", -0.5, -0.5, -0.5, 0.5, 0.5, 0.5},
      rotated("rotated (1, 1, 4)", 1, 1, 4, 0.2, 0.9, -0.4, 1.3),
      rotated("rotated (-2, 3, 3)", -2, 3, 3, 0.6, 0.1, 0.5, 0.4),
      {"nearly coinciding", 1, 1 + 1e-9, 2, 0, 0, 0},
  };
  for (const Tensor& t : cases) check(t, {1e-12, 2e-6, 1e-13});
}

// The zero tensor (every atom before the first average) and any multiple of
// the identity: all three equal to the mean, along the coordinate axes.
TEST(Cardanoi, EqualStressesGiveTheMeanAndTheCoordinateAxes) {
  const std::vector<Tensor> cases = {
      {"zero", 0, 0, 0, 0, 0, 0},
      {"5 I", 5, 5, 5, 0, 0, 0},
      {"-3 I", -3, -3, -3, 0, 0, 0},
      {"I / 3", 1.0 / 3, 1.0 / 3, 1.0 / 3, 0, 0, 0},
      {"0.1 I", 0.1, 0.1, 0.1, 0, 0, 0},
      {"1.7e9 I", 1.7e9, 1.7e9, 1.7e9, 0, 0, 0},
      {"I plus rounding-sized shear", 1, 1, 1, 1e-12, -1e-12, 1e-12},
  };
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const Tensor& t : cases) {
    SCOPED_TRACE(t.name);
    const Result r = solve(t);
    const double mean = (t.xx + t.yy + t.zz) / 3;
    EXPECT_DOUBLE_EQ(r.s[0], mean);
    EXPECT_EQ(r.s[1], r.s[0]);
    EXPECT_EQ(r.s[2], r.s[0]);
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) EXPECT_EQ(r.e[k][i], identity[k][i]);
  }
}

// Every tensor with entries from a small set: a crowd of exact zeros, equal
// diagonals and repeated stresses, none of which may break the frame.
TEST(Cardanoi, SmallEntryTensorsAllGiveAFrame) {
  const double values[] = {-2, -1, 0, 0.5, 1, 2};
  int failures = 0;
  for (int code = 0; code < 6 * 6 * 6 * 6 * 6 * 6 && failures < 5; ++code) {
    double v[6];
    for (int i = 0, c = code; i < 6; ++i, c /= 6) v[i] = values[c % 6];
    const Tensor t = {"", v[0], v[1], v[2], v[3], v[4], v[5]};
    const Result r = solve(t);
    const double T[3][3] = {{t.xx, t.xy, t.zx}, {t.xy, t.yy, t.yz}, {t.zx, t.yz, t.zz}};
    bool ok = r.s[0] <= r.s[1] && r.s[1] <= r.s[2];
    for (int k = 0; k < 3; ++k) {
      for (int l = 0; l < 3; ++l) {
        const double d = r.e[k][0] * r.e[l][0] + r.e[k][1] * r.e[l][1] + r.e[k][2] * r.e[l][2];
        ok = ok && std::fabs(d - (k == l)) <= 1e-4;
      }
      for (int i = 0; i < 3; ++i) {
        const double Te = T[i][0] * r.e[k][0] + T[i][1] * r.e[k][1] + T[i][2] * r.e[k][2];
        ok = ok && std::fabs(Te - r.s[k] * r.e[k][i]) <= 2e-4; // 1e-4 of the size
      }
    }
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "tensor " << v[0] << " " << v[1] << " " << v[2] << " " << v[3] << " "
                    << v[4] << " " << v[5];
    }
  }
}

} // namespace
