// The shapes as they reach GL: the recorded calls, vertices and normals,
// without a context.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "glrecord.h"
#include "primitives.h"

namespace {

using gltrace::Call;
using gltrace::Op;
using gltrace::Prim;
using gltrace::Vec3;

// NaN compares false with every number, so as a stress it satisfies neither a "greater than zero"
// nor a "less than zero" test.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The call log is global and outlives a test, so it is emptied before each one; a test that draws
// several times clears it again itself.
class Shapes : public ::testing::Test {
protected:
  void SetUp() override {
    // With these two values a tensile stress s gives the semi-axis 2 * (1 + s / 10), while zero,
    // compressive and NaN stresses leave it at 2.
    draw.sphere0 = 2.0;
    draw.stress0 = 10.0;
    draw.spdiv = 4;
    // Three different cell lengths, so that swapped axes would show in the box's corners.
    draw.Celx = 2e-9;
    draw.Cely = 3e-9;
    draw.Celz = 4e-9;
    gltrace::calls.clear();
  }

  zc::DrawSettings draw;
};

// Largest distance from the origin along one axis. It equals the semi-axis only if a vertex lies
// on that axis, as with spdiv 4, where stack 2 is the equator and slices 0 and 2 point along x and
// y. fmax drops a NaN operand, so a bad vertex would go unnoticed here; callers check finiteness
// first.
double extent(const std::vector<Prim>& prims, int axis) {
  double m = 0;
  for (const Prim& p : prims)
    for (const Vec3& v : p.vertices) m = std::fmax(m, std::fabs(v[axis]));
  return m;
}

// Facet counts, vertex order and normals: facet (i, j) is the polygon P(i, j),
// P(i+1, j), P(i+1, j+1), P(i, j+1) round stack i and slice j, without the
// third vertex on the last stack and the fourth on the first, sent as the
// triangles GL cuts a polygon c0 c1 .. into: (c[k+1], c[k+2], c0).
TEST_F(Shapes, SphereFacetsRunRoundTheEllipsoidInOrder) {
  const double r[3] = {3.0, 4.0, 6.0}; // from stresses 5, 10, 20
  // 1 is the degenerate case, 2 has polar caps only, and 3 and 4 add stacks of quadrilaterals
  // between the caps.
  for (int n : {1, 2, 3, 4}) {
    SCOPED_TRACE("spdiv " + std::to_string(n));
    draw.spdiv = n;
    gltrace::calls.clear();
    zc::CuSphere(draw, 5.0, 10.0, 20.0);
    const std::vector<Prim> prims = gltrace::primitives();
    if (n == 1) {
      EXPECT_TRUE(prims.empty()); // two-vertex polygons only: nothing to draw
      continue;
    }
    ASSERT_EQ(prims.size(), 1u);
    const Prim& p = prims[0];
    EXPECT_EQ(p.mode, GLenum(GL_TRIANGLES));
    int triangles = 0, quads = 0;
    std::size_t at = 0;
    // One step serves both angles: n stacks cover pi and 2n slices cover 2 pi, so n = 4 gives 45
    // degrees each way.
    const double h = M_PI / n;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < 2 * n; ++j) {
        std::vector<std::pair<int, int>> corners = {{i, j}, {i + 1, j}};
        // At a pole two corners of the facet coincide, and one of them is left out. With n = 1 the
        // single stack is both first and last, which leaves two corners and no triangle.
        if (i != n - 1) corners.push_back({i + 1, j + 1});
        if (i != 0) corners.push_back({i, j + 1});
        triangles += corners.size() == 3;
        quads += corners.size() == 4;
        // A quadrilateral c0 c1 c2 c3 gives (c1, c2, c0) and then (c2, c3, c0); a three-cornered
        // facet stops after the first.
        for (std::size_t t = 0; t + 2 < corners.size(); ++t) {
          const std::pair<int, int> tri[3] = {corners[t + 1], corners[t + 2], corners[0]};
          // Stops the test before the indexing below can run past a list that is too short.
          ASSERT_LE(at + 3, p.vertices.size());
          for (int k = 0; k < 3; ++k, ++at) {
            const double th = tri[k].first * h, f = tri[k].second * h;
            const double want[3] = {r[0] * std::sin(th) * std::cos(f),
                                    r[1] * std::sin(th) * std::sin(f), r[2] * std::cos(th)};
            for (int a = 0; a < 3; ++a) {
              EXPECT_NEAR(p.vertices[at][a], want[a], 1e-5) << "facet " << i << "," << j;
              // The normal is the ellipsoid's gradient (x/a², y/b², z/c²), not scaled to unit
              // length: at (3, 0, 0) it is (1/3, 0, 0).
              EXPECT_NEAR(p.normals[at][a], p.vertices[at][a] / (r[a] * r[a]), 1e-6);
            }
            EXPECT_TRUE(p.fresh_normal[at]);
          }
          // Counter-clockwise seen from outside: the triangle's own normal
          // points the way of the surface normal.
          const Vec3& a = p.vertices[at - 3];
          const Vec3& b = p.vertices[at - 2];
          const Vec3& c = p.vertices[at - 1];
          const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
          const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
          const double nx = u[1] * v[2] - u[2] * v[1], ny = u[2] * v[0] - u[0] * v[2],
                       nz = u[0] * v[1] - u[1] * v[0];
          // The three vertex normals are summed without averaging, since only the sign of the
          // product is used. A triangle of zero area gives 0 and fails too.
          double cx = 0, cy = 0, cz = 0;
          for (int k = 1; k <= 3; ++k)
            cx += p.normals[at - k][0], cy += p.normals[at - k][1], cz += p.normals[at - k][2];
          EXPECT_GT(nx * cx + ny * cy + nz * cz, 0.0) << "facet " << i << "," << j;
        }
      }
    }
    // The log holds nothing beyond the expected triangles.
    EXPECT_EQ(at, p.vertices.size());
    if (n == 2) {
      EXPECT_EQ(triangles, 8);
    }
    if (n == 4) {
      // Two caps of 8 slices give the triangles, and the two stacks between them give the
      // quadrilaterals.
      EXPECT_EQ(triangles, 16);
      EXPECT_EQ(quads, 16);
    }
  }
}

// One row: the three stresses and the reference stress going in, then whether colset4 is expected
// and the semi-axes along x, y and z.
struct Stretch {
  const char* name;
  double s1, s2, s3, stress0;
  bool colset4;
  double r1, r2, r3;
};

// The colour is expected only when all three stresses are positive and the reference is not zero;
// one zero, negative or NaN stress is enough to prevent it, though the other axes still stretch.
TEST_F(Shapes, SemiAxesAndTheAllStretchedColour) {
  const std::vector<Stretch> cases = {
      {"unstressed", 0, 0, 0, 10, false, 2, 2, 2},
      {"all stretched", 5, 10, 20, 10, true, 3, 4, 6},
      {"one stress zero", 0, 10, 20, 10, false, 2, 4, 6},
      {"one compressive", -5, 10, 20, 10, false, 2, 4, 6},
      {"beyond the reference in compression", -30, -20, 20, 10, false, 2, 2, 6},
      {"not a number", kNaN, 10, 20, 10, false, 2, 4, 6},
      {"none a number", kNaN, kNaN, kNaN, 10, false, 2, 2, 2},
      {"no reference stress", 5, 10, 20, 0, false, 2, 2, 2},
      {"no reference stress, unstressed", 0, 0, 0, 0, false, 2, 2, 2},
  };
  for (const Stretch& c : cases) {
    SCOPED_TRACE(c.name);
    draw.stress0 = c.stress0;
    gltrace::calls.clear();
    zc::CuSphere(draw, c.s1, c.s2, c.s3);
    EXPECT_EQ(gltrace::colour_set(zc::colset4), c.colset4);
    // Counting the colour calls also catches a second or a different colour, which colour_set
    // alone would not report.
    int colours = 0;
    for (const Call& call : gltrace::calls) colours += call.op == Op::Color;
    EXPECT_EQ(colours, c.colset4 ? 1 : 0); // otherwise the caller's colour stays
    const std::vector<Prim> prims = gltrace::primitives();
    ASSERT_EQ(prims.size(), 1u);
    ASSERT_EQ(prims[0].vertices.size(), 3u * (16 + 2 * 16)); // 16 triangles, 16 quadrilaterals
    for (const Prim& p : prims)
      for (std::size_t k = 0; k < p.vertices.size(); ++k)
        for (int a = 0; a < 3; ++a) {
          ASSERT_TRUE(std::isfinite(p.vertices[k][a]));
          ASSERT_TRUE(std::isfinite(p.normals[k][a]));
        }
    EXPECT_NEAR(extent(prims, 0), c.r1, 1e-5);
    EXPECT_NEAR(extent(prims, 1), c.r2, 1e-5);
    EXPECT_NEAR(extent(prims, 2), c.r3, 1e-5);
  }
}

TEST_F(Shapes, NoSubdivisionDrawsNothingButKeepsTheColourRule) {
  for (int n : {0, -3}) {
    draw.spdiv = n;
    gltrace::calls.clear();
    zc::CuSphere(draw, 5, 10, 20);
    // The colour is the only call logged: not even an empty Begin and End pair is sent.
    ASSERT_EQ(gltrace::calls.size(), 1u);
    EXPECT_TRUE(gltrace::colour_set(zc::colset4));
  }
}

// These build expected log entries. Call's == compares every member, so fields an operation
// doesn't use must stay zero, including the fourth value of a vertex.
Call begin_lines() { return {Op::Begin, GL_LINES}; }
Call end() { return {Op::End}; }
Call vertex(float x, float y, float z) { return {Op::Vertex, 0, 0, {x, y, z, 0}}; }
Call colour(const float* c) { return {Op::Color, 0, 0, {c[0], c[1], c[2], c[3]}}; }
Call width(float w) { return {Op::LineWidth, 0, 0, {w, 0, 0, 0}}; }
Call front(GLenum mode) { return {Op::PolygonMode, GL_FRONT, mode}; }
Call enable(GLenum cap) { return {Op::Enable, cap}; }
Call disable(GLenum cap) { return {Op::Disable, cap}; }

TEST_F(Shapes, BondIsOneUnlitLineTwoPixelsWide) {
  const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  zc::Cylinder(0.1, -2.5, 3.3, 4.0, 5.0, -6.7, grey);
  // Comparing the whole log fixes the order and rules out extra calls. Equality is exact, so the
  // coordinates are float literals, matching doubles rounded to float.
  const std::vector<Call> want = {
      width(2.0f), colour(grey), front(GL_LINE), disable(GL_LIGHTING), begin_lines(),
      vertex(0.1f, -2.5f, 3.3f), vertex(4.0f, 5.0f, -6.7f), end(), front(GL_FILL),
      enable(GL_LIGHTING)};
  EXPECT_EQ(gltrace::calls, want);
}

TEST_F(Shapes, AxesInRedBlueYellow250Long) {
  zc::coordaxis();
  // Width and drawing state are set once for all three axes, while each axis has its own colour,
  // sent before its Begin.
  const std::vector<Call> want = {
      width(1.0f), front(GL_LINE), disable(GL_LIGHTING),
      colour(zc::redcolor), begin_lines(), vertex(0, 0, 0), vertex(250, 0, 0), end(),
      colour(zc::bluecolor), begin_lines(), vertex(0, 0, 0), vertex(0, 250, 0), end(),
      colour(zc::yellowcolor), begin_lines(), vertex(0, 0, 0), vertex(0, 0, 250), end(),
      front(GL_FILL), enable(GL_LIGHTING)};
  EXPECT_EQ(gltrace::calls, want);
}

// The twelve edges, each its own line pair, in the order of the cell
// outline: the lower-x face, the upper-x face, then the edges along x.
TEST_F(Shapes, CellBoxHasItsTwelveEdgesInOrder) {
  const float white[4] = {1, 1, 1, 1};
  zc::boundbox(draw, 0.1, 2.0, white);
  // f is taken in single precision first
  const double f = double(0.1f);
  // Half the edge lengths, about 1.5, 2.25 and 3 for this cell, as the box is centred on the
  // origin.
  const double h[3] = {f * 2e-9 * 1.5e10 / 2, f * 3e-9 * 1.5e10 / 2, f * 4e-9 * 1.5e10 / 2};
  // The signs stand for x, y and z in turn: "--+" is the corner (-1.5, -2.25, 3).
  const char* edges[12][2] = {{"---", "--+"}, {"--+", "-++"}, {"-++", "-+-"}, {"-+-", "---"},
                              {"+--", "+-+"}, {"+-+", "+++"}, {"+++", "++-"}, {"++-", "+--"},
                              {"+--", "---"}, {"+-+", "--+"}, {"+++", "-++"}, {"++-", "-+-"}};
  auto corner = [&](const char* s) {
    float v[3];
    // Rounded to float only at the end, because the corners are compared exactly.
    for (int a = 0; a < 3; ++a) v[a] = float(s[a] == '+' ? h[a] : -h[a]);
    return vertex(v[0], v[1], v[2]);
  };
  std::vector<Call> want = {width(1.0f), front(GL_LINE), disable(GL_LIGHTING), colour(white)};
  for (auto& e : edges) {
    want.push_back(begin_lines());
    want.push_back(corner(e[0]));
    want.push_back(corner(e[1]));
    want.push_back(end());
  }
  want.push_back(front(GL_FILL));
  want.push_back(enable(GL_LIGHTING));
  EXPECT_EQ(gltrace::calls, want);

  // and they are the box's twelve distinct edges, each along one axis
  std::set<std::set<Vec3>> distinct;
  for (const Prim& p : gltrace::primitives()) {
    ASSERT_EQ(p.vertices.size(), 2u);
    int differ = 0;
    // An edge changes one coordinate; a face diagonal would change two and a body diagonal three.
    for (int a = 0; a < 3; ++a) differ += p.vertices[0][a] != p.vertices[1][a];
    EXPECT_EQ(differ, 1);
    // The inner set ignores direction, so an edge drawn again backwards would not count as new.
    distinct.insert({p.vertices[0], p.vertices[1]});
  }
  EXPECT_EQ(distinct.size(), 12u);
}

} // namespace
