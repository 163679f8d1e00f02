// Spheres handed over as records and drawn as a batch (worker threads, only
// the triangles that can reach a pixel) against the same spheres drawn one by
// one, whole, under the same GL calls made by hand: the same pixels and
// depths, the matrix left as it was and the last colour current. And the
// bound the batch puts on GL's own model-view holds for GL's floats.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "glcontext.h"
#include "glrecord.h"
#include "lcg.h"
#include "placement.h"
#include "spheremesh.h"

namespace {

using gltest::Lcg;

struct Case {
  const char* name;
  bool perspective; // a perspective projection and an eye moved back by gluLookAt
  float zoom;
  int bands, later_bands; // the second half of the atoms may have other bands
  bool on_projection;     // the spheres placed while the projection matrix is current
  int views;
};

const Case cases[] = {
    {"ortho 9", false, 1.0f, 9, 9, false, 4},
    {"ortho zoomed, subdivision changing", false, 1.7f, 9, 16, false, 4},
    {"ortho zoomed out 16", false, 0.5f, 16, 16, false, 3},
    {"ortho zoomed in 4 then 2", false, 4.0f, 4, 2, false, 3},
    {"perspective 16", true, 1.0f, 16, 16, false, 4},
    {"perspective 5 near the eye", true, 2.5f, 5, 5, false, 3},
    {"on the projection matrix", false, 1.0f, 8, 8, true, 2},
};

// Principal stresses: equal rows make neighbours with equal radii.
const double radii[][3] = {{1, 1, 1}, {1, 1, 1}, {1.4, 1.9, 3.5}, {1.4, 1.9, 3.5}, {1, 1.2, 1.6}, {1.5, 2, 3}};

// Forty atoms in a loose block, some shifted as a dragged group is, each in a
// principal-axes frame (a proper rotation) or the identity.
std::vector<zc::SphereRecord> atoms(const Case& c, Lcg& rng) {
  const float colours[2][4] = {{0.8f, 0.7f, 0.5f, 0.0f}, {0.3f, 0.6f, 0.9f, 0.0f}};
  std::vector<zc::SphereRecord> out;
  const int n = 40;
  for (int a = 0; a < n; ++a) {
    zc::SphereRecord r{};
    r.shifted = a % 7 == 3;
    r.shift[0] = static_cast<float>(rng.in(-3, 3));
    r.shift[1] = static_cast<float>(rng.in(-3, 3));
    r.centre[0] = static_cast<float>(-14.0 + 0.7 * a);
    r.centre[1] = static_cast<float>(7.0 * std::sin(0.4 * a));
    r.centre[2] = static_cast<float>(0.5 * a - 10.0);
    const double* s = radii[a % 6];
    for (int k = 0; k < 3; ++k) r.radius[k] = s[k];
    for (int k = 0; k < 16; ++k) r.frame[k] = k % 5 == 0 ? 1.0 : 0.0;
    if (s[0] != s[2]) {
      const double t = rng.in(0, 6.3), u = rng.in(0, 6.3);
      // about z by t, then about x by u
      const double ct = std::cos(t), st = std::sin(t), cu = std::cos(u), su = std::sin(u);
      const double m[9] = {ct, st * cu, st * su, -st, ct * cu, ct * su, 0, -su, cu};
      for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) r.frame[4 * col + row] = m[3 * col + row];
    }
    r.bands = a < n / 2 ? c.bands : c.later_bands;
    for (int k = 0; k < 4; ++k) r.colour[k] = colours[a % 2][k];
    out.push_back(r);
  }
  return out;
}

void set_view(const Case& c) {
  gltest::test_view();
  if (c.perspective) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.0, 10.0, 600.0);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(0.0, 0.0, 45.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  }
  if (c.on_projection) glMatrixMode(GL_PROJECTION);
}

struct Picture {
  std::vector<unsigned char> colour;
  std::vector<GLuint> depth;
};

Picture picture(const Case& c, const zc::MatrixCall* view, const std::vector<zc::SphereRecord>& s,
                bool batch) {
  set_view(c);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GLenum mode = c.on_projection ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX;
  const GLenum depth = c.on_projection ? GL_PROJECTION_STACK_DEPTH : GL_MODELVIEW_STACK_DEPTH;
  GLfloat before[16], after[16];
  GLint depth_before = 0, depth_after = 0;
  glGetFloatv(mode, before);
  glGetIntegerv(depth, &depth_before);
  if (batch) {
    zc::draw_spheres(view, 3, s.data(), static_cast<int>(s.size()));
  } else {
    for (const zc::SphereRecord& r : s) {
      glPushMatrix();
      if (r.shifted) glTranslatef(r.shift[0], r.shift[1], r.shift[2]);
      glRotatef(view[0].f[0], 0.0f, 0.5f, 1.0f);
      glRotatef(view[1].f[0], 1.0f, 0.0f, 0.0f);
      glScalef(c.zoom, c.zoom, c.zoom);
      glTranslatef(r.centre[0], r.centre[1], r.centre[2]);
      glMultMatrixd(r.frame);
      glColor4fv(r.colour);
      zc::spheremesh(r.radius[0], r.radius[1], r.radius[2], r.bands);
      glPopMatrix();
    }
  }
  glGetFloatv(mode, after);
  glGetIntegerv(depth, &depth_after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  EXPECT_EQ(depth_after, depth_before);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(std::memcmp(colour, s.back().colour, sizeof colour), 0);
  gltrace::calls.clear();
  Picture p;
  gltest::read_back_buffer(p.colour, p.depth);
  glMatrixMode(GL_MODELVIEW);
  return p;
}

class SphereBatch : public gltest::ContextSuite {
protected:
  void SetUp() override { ASSERT_TRUE(context) << "no GL context on Xvfb"; }
  void TearDown() override {
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
};

TEST_F(SphereBatch, SamePixelsAndDepthsAsEachDrawnWhole) {
  Lcg rng{11};
  for (const Case& c : cases) {
    for (int v = 0; v < c.views; ++v) {
      SCOPED_TRACE(std::string(c.name) + ", view " + std::to_string(v));
      const float tx = static_cast<float>(rng.in(-180, 180)), ty = static_cast<float>(rng.in(-180, 180));
      const zc::MatrixCall view[3] = {{zc::MatrixCall::Rotate, {tx, 0.0f, 0.5f, 1.0f}},
                                      {zc::MatrixCall::Rotate, {ty, 1.0f, 0.0f, 0.0f}},
                                      {zc::MatrixCall::Scale, {c.zoom, c.zoom, c.zoom, 0.0f}}};
      const std::vector<zc::SphereRecord> s = atoms(c, rng);
      const Picture want = picture(c, view, s, false);
      // Again and again: the workers take the jobs in another order each time.
      for (int round = 0; round < 3; ++round) {
        const Picture got = picture(c, view, s, true);
        int lit = 0, colour = 0, depth = 0;
        for (std::size_t k = 0; k < want.colour.size(); ++k) {
          lit += want.colour[k] != 0;
          colour += want.colour[k] != got.colour[k];
        }
        for (std::size_t k = 0; k < want.depth.size(); ++k) depth += want.depth[k] != got.depth[k];
        EXPECT_GT(lit, 5000);
        EXPECT_EQ(colour, 0);
        EXPECT_EQ(depth, 0);
        if (colour || depth) return;
      }
    }
  }
}

// Spheres of no or too many bands are not drawn, and do not hold up the rest.
TEST_F(SphereBatch, SpheresOutsideTheBandsAreLeftOut) {
  const Case c{"ortho", false, 1.0f, 6, 6, false, 1};
  Lcg rng{5};
  const zc::MatrixCall view[3] = {{zc::MatrixCall::Rotate, {20.0f, 0.0f, 0.5f, 1.0f}},
                                  {zc::MatrixCall::Rotate, {-35.0f, 1.0f, 0.0f, 0.0f}},
                                  {zc::MatrixCall::Scale, {1.0f, 1.0f, 1.0f, 0.0f}}};
  std::vector<zc::SphereRecord> s = atoms(c, rng);
  std::vector<zc::SphereRecord> kept;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (k % 3 == 1) s[k].bands = k % 2 ? 0 : zc::SPDIVMAX + 1;
    if (k % 3 != 1) kept.push_back(s[k]);
  }
  const Picture want = picture(c, view, kept, false);
  const Picture got = picture(c, view, s, true);
  EXPECT_EQ(want.colour, got.colour);
  EXPECT_EQ(want.depth, got.depth);
}

// The batch's model-view, from GL's own start, against the one GL makes by
// the same calls: within the bound, entry by entry, over the view's and an
// atom's calls at many angles, zooms, shifts and frames, on the identity and
// on an eye's matrix, and unturned.
TEST_F(SphereBatch, PlacementBoundHoldsForGLsMatrix) {
  Lcg rng{23};
  double worst = 0; // largest distance over its bound
  for (int trial = 0; trial < 400; ++trial) {
    gltest::test_view();
    if (trial % 2) gluLookAt(rng.in(-50, 50), rng.in(-50, 50), rng.in(20, 90), 0, 0, 0, 0, 1, 0);
    GLfloat start[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, start);
    const float zoom = static_cast<float>(std::exp(rng.in(-2, 3)));
    const bool turned = trial % 5 != 4; // unturned, as the view starts
    const zc::MatrixCall calls[5] = {
        {zc::MatrixCall::Translate, {static_cast<float>(rng.in(-9, 9)), static_cast<float>(rng.in(-9, 9)), 0.0f, 0.0f}},
        {zc::MatrixCall::Rotate, {turned ? static_cast<float>(rng.in(-370, 370)) : 0.0f, 0.0f, 0.5f, 1.0f}},
        {zc::MatrixCall::Rotate, {turned ? static_cast<float>(rng.in(-370, 370)) : 0.0f, 1.0f, 0.0f, 0.0f}},
        {zc::MatrixCall::Scale, {zoom, zoom, zoom, 0.0f}},
        {zc::MatrixCall::Translate, {static_cast<float>(rng.in(-30, 30)), static_cast<float>(rng.in(-30, 30)), static_cast<float>(rng.in(-30, 30)), 0.0f}},
    };
    const double t = rng.in(0, 6.3), ct = std::cos(t), st = std::sin(t);
    const double frame[16] = {ct, 0, -st, 0, 0, 1, 0, 0, st, 0, ct, 0, 0, 0, 0, 1};
    const int first = trial % 3 == 0 ? 0 : 1; // with or without the shift
    zc::apply_calls(calls + first, 5 - first);
    glMultMatrixd(frame);
    GLfloat gl[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    zc::Placed p;
    for (int k = 0; k < 16; ++k) {
      p.m[k] = start[k];
      p.e[k] = 0;
    }
    zc::place_calls(p, calls + first, 5 - first);
    zc::place_multiply(p, frame);
    for (int k = 0; k < 16; ++k) {
      const double off = std::fabs(gl[k] - p.m[k]);
      ASSERT_LE(off, p.e[k]) << "trial " << trial << ", entry " << k;
      if (p.e[k] > 0) worst = std::max(worst, off / p.e[k]);
    }
  }
  EXPECT_GT(worst, 0.0); // the bound is not vacuous: GL does round
}

} // namespace
