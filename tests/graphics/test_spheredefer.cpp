// Spheres recorded and drawn later, from worker threads' buffers, against the
// same spheres drawn at once: the same pixels, and the matrix stack left as
// it was. The atoms' matrices are made as the viewer makes them (rotations,
// a zoom, a translation, a principal-axes frame or the identity), since GL
// shades by how a matrix was made.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "glcontext.h"
#include "glrecord.h"
#include "matrixlog.h"
#include "primitives.h"
#include "spheremesh.h"

namespace {

struct Case {
  const char* name;
  float turn, zoom;
  bool bands_change; // a finer subdivision from the middle atom on
};

const Case cases[] = {
    {"face on", 0.0f, 1.0f, false},
    {"turned and zoomed", 37.0f, 1.7f, false},
    {"turned, subdivision changing", -52.0f, 0.8f, true},
};

// Principal stresses: equal rows make neighbours with equal radii.
const double stresses[][3] = {{0, 0, 0}, {0, 0, 0}, {4, 9, 25}, {4, 9, 25}, {-3, 2, 6}, {5, 10, 20}, {1, 2, 40}};

void draw_atoms(const Case& c, zc::DrawSettings ds) {
  const float colours[2][4] = {{0.8f, 0.7f, 0.5f, 0.0f}, {0.3f, 0.6f, 0.9f, 0.0f}};
  const int atoms = 42;
  for (int a = 0; a < atoms; ++a) {
    zc::logged_push();
    zc::logged_rotatef(c.turn, 0.0f, 0.5f, 1.0f);
    zc::logged_rotatef(0.6f * c.turn, 1.0f, 0.0f, 0.0f);
    zc::logged_scalef(c.zoom, c.zoom, c.zoom);
    glColor4fv(colours[a % 2]);
    zc::logged_push();
    zc::logged_translatef(-15.0f + 0.75f * a, 7.0f * std::sin(0.4f * a), 0.5f * a - 10.0f);
    const double* s = stresses[a % 7];
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (s[0] != 0 || s[2] != 0) {
      const double t = 0.3 * a;
      m[0] = std::cos(t), m[1] = std::sin(t), m[4] = -std::sin(t), m[5] = std::cos(t);
    }
    zc::logged_multd(m);
    ds.spdiv = c.bands_change && a >= atoms / 2 ? 13 : 9;
    zc::CuSphere(ds, s[0], s[1], s[2]);
    zc::logged_pop();
    zc::logged_pop();
    if (a % 5 == 4) zc::spheremesh_flush_point();
  }
}

std::vector<unsigned char> picture(const Case& c, bool deferred) {
  zc::DrawSettings ds;
  ds.sphere0 = 2.0;
  ds.stress0 = 10.0;
  ds.visible_only = true;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  GLfloat before[16], after[16];
  GLint depth_before = 0, depth_after = 0;
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
  if (deferred) zc::spheremesh_defer(true);
  draw_atoms(c, ds);
  if (deferred) zc::spheremesh_defer(false);
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  EXPECT_EQ(depth_after, depth_before);
  glFinish();
  gltrace::calls.clear();
  std::vector<unsigned char> px(500 * 500 * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 500, 500, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  return px;
}

class SphereDefer : public gltest::ContextSuite {
protected:
  void SetUp() override {
    ASSERT_TRUE(context) << "no GL context on Xvfb";
    gltest::test_view();
  }
  void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
};

TEST_F(SphereDefer, SamePixelsAsDrawnAtOnce) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> want = picture(c, false);
    for (int round = 0; round < 3; ++round) {
      const std::vector<unsigned char> got = picture(c, true);
      int lit = 0, differ = 0;
      for (std::size_t k = 0; k < want.size(); ++k) {
        lit += want[k] != 0;
        differ += want[k] != got[k];
      }
      EXPECT_GT(lit, 10000);
      EXPECT_EQ(differ, 0);
    }
  }
}

} // namespace
