// Atom spheres sent with only the triangles that can reach a pixel, against
// the same spheres sent whole, under one real GL context: every pixel and
// every depth value must be the same, over many views, zooms, projections,
// subdivisions, ellipsoids, mirrored frames, cull states, and atoms crossing
// the clip planes or off the screen.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <string>
#include <vector>

#include "glcontext.h"
#include "glrecord.h"
#include "lcg.h"
#include "primitives.h"
#include "spheremesh.h"
#include "spheregrid.h"
#include "visibletris.h"

namespace {

using gltest::Grid;

using gltest::Lcg;

enum class Lens { Ortho, Thin, Perspective }; // Thin: depth -3 .. 3, atoms cut by both planes
enum class Cull { Back, Front, None, BackCw };

struct Case {
  const char* name;
  int n;          // bands
  double stress;  // principal stresses grow with it: ellipsoids
  Lens lens;
  double zoom;    // scale of the view transform
  bool mirror;    // a view transform of negative determinant
  Cull cull;
  bool flat;
  int views;      // random view angles tried
};

const Case cases[] = {
    {"plain 16", 16, 0, Lens::Ortho, 1, false, Cull::Back, false, 12},
    {"plain 4", 4, 0, Lens::Ortho, 1, false, Cull::Back, false, 12},
    {"plain 2", 2, 0, Lens::Ortho, 1, false, Cull::Back, false, 6},
    {"stress 16", 16, 8, Lens::Ortho, 1, false, Cull::Back, false, 12},
    {"stress 7 flat", 7, 6, Lens::Ortho, 1.7, false, Cull::Back, true, 8},
    {"stress 33 zoomed out", 33, 8, Lens::Ortho, 0.35, false, Cull::Back, false, 6},
    {"plain 64 zoomed in", 64, 0, Lens::Ortho, 6, false, Cull::Back, false, 4},
    {"stress 24 through the clip planes", 24, 10, Lens::Thin, 1.5, false, Cull::Back, false, 8},
    {"plain 20 zoomed far in", 20, 0, Lens::Ortho, 12, false, Cull::Back, false, 6},
    {"stress 16 perspective", 16, 8, Lens::Perspective, 1, false, Cull::Back, false, 8},
    {"plain 12 perspective near the eye", 12, 0, Lens::Perspective, 2.5, false, Cull::Back, false, 8},
    {"stress 16 mirrored", 16, 8, Lens::Ortho, 1.3, true, Cull::Back, false, 6},
    {"stress 9 front faces culled", 9, 8, Lens::Ortho, 1, false, Cull::Front, false, 6},
    {"stress 10 no culling", 10, 8, Lens::Ortho, 1, false, Cull::None, false, 6},
    {"stress 13 clockwise front", 13, 8, Lens::Perspective, 1.2, false, Cull::BackCw, false, 6},
    {"stress 3 flat", 3, 6, Lens::Ortho, 2, false, Cull::Back, true, 6},
    // Triangles of a pixel or less, most pixel centres near an edge.
    {"stress 48 zoomed far out", 48, 8, Lens::Ortho, 0.2, false, Cull::Back, false, 8},
    {"stress 32 perspective zoomed out", 32, 8, Lens::Perspective, 0.3, false, Cull::Back, false, 8},
};

zc::DrawSettings settings(int n, bool visible_only) {
  zc::DrawSettings ds;
  ds.sphere0 = 1.1;
  ds.stress0 = 10.0;
  ds.spdiv = n;
  ds.visible_only = visible_only;
  return ds;
}

// Twenty atoms in a loose block, turned each its own way, some overlapping;
// at large zooms most are cut by the clip planes or off the screen.
// Returns how many corners were sent.
long draw_scene(const Case& c, double turn_x, double turn_y, double pan, bool visible_only) {
  const float colour[4] = {0.8f, 0.7f, 0.5f, 0.0f};
  const zc::DrawSettings ds = settings(c.n, visible_only);
  glShadeModel(c.flat ? GL_FLAT : GL_SMOOTH);
  for (int a = 0; a < 20; ++a) {
    glPushMatrix();
    glTranslatef(static_cast<float>(pan), static_cast<float>(-0.6 * pan), 0.0f);
    glRotatef(static_cast<float>(turn_x), 0.0f, 0.5f, 1.0f);
    glRotatef(static_cast<float>(turn_y), 1.0f, 0.0f, 0.0f);
    const float z = static_cast<float>(c.zoom);
    glScalef(c.mirror ? -z : z, z, z);
    glTranslatef(-9.0f + 4.3f * (a % 5), -6.0f + 3.9f * (a / 5 % 4), -4.0f + 2.7f * (a % 3));
    glRotatef(23.0f * a, 0.3f, 1.0f, 0.2f);
    glColor4fv(colour);
    const double s = c.stress;
    zc::CuSphere(ds, s * (0.1 * (a % 4)), s * (0.2 + 0.05 * (a % 7)), s * (0.4 + 0.1 * (a % 3)));
    glPopMatrix();
  }
  long sent = 0;
  for (const gltrace::Call& call : gltrace::calls) sent += call.op == gltrace::Op::Vertex;
  gltrace::calls.clear();
  return sent;
}

void set_state(const Case& c) {
  gltest::test_view();
  if (c.lens == Lens::Thin) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-20, 20, -20, 20, -3, 3);
    glMatrixMode(GL_MODELVIEW);
  }
  if (c.lens == Lens::Perspective) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, 1.0, 1.0, 300.0);
    gluLookAt(0.0, 0.0, 28.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glMatrixMode(GL_MODELVIEW);
  }
  switch (c.cull) {
  case Cull::Back: break;
  case Cull::Front: glCullFace(GL_FRONT); break;
  case Cull::None: glDisable(GL_CULL_FACE); break;
  case Cull::BackCw: glFrontFace(GL_CW); break;
  }
}

void reset_state() {
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glShadeModel(GL_SMOOTH);
}

struct Picture {
  std::vector<unsigned char> colour;
  std::vector<GLuint> depth;
  long sent;
};

Picture picture(const Case& c, double tx, double ty, double pan, bool visible_only) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Picture p;
  p.sent = draw_scene(c, tx, ty, pan, visible_only);
  gltest::read_back_buffer(p.colour, p.depth);
  return p;
}

class VisibleTriangles : public gltest::ContextSuite {
protected:
  void SetUp() override { ASSERT_TRUE(context) << "no GL context on Xvfb"; }
  void TearDown() override {
    reset_state();
    zc::visible_scalar_only(false);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  static void compare_all(bool scalar) {
    zc::visible_scalar_only(scalar);
    Lcg rng{scalar ? 7u : 1u};
    for (const Case& c : cases) {
      set_state(c);
      long all = 0, sent = 0;
      for (int v = 0; v < c.views; ++v) {
        const double tx = rng.in(-180, 180), ty = rng.in(-180, 180), pan = rng.in(-6, 6);
        SCOPED_TRACE(std::string(c.name) + ", view " + std::to_string(v));
        const Picture want = picture(c, tx, ty, pan, false);
        const Picture got = picture(c, tx, ty, pan, true);
        int lit = 0, colour = 0, depth = 0;
        for (std::size_t k = 0; k < want.colour.size(); ++k) {
          lit += want.colour[k] != 0;
          colour += want.colour[k] != got.colour[k];
        }
        for (std::size_t k = 0; k < want.depth.size(); ++k) depth += want.depth[k] != got.depth[k];
        EXPECT_GT(lit, 500); // atoms are in the picture
        EXPECT_EQ(colour, 0);
        EXPECT_EQ(depth, 0);
        if (colour || depth) return; // one failing view tells enough
        all += want.sent;
        sent += got.sent;
      }
      // The filter did leave triangles out.
      EXPECT_LT(sent, all) << c.name;
      reset_state();
    }
  }
};

TEST_F(VisibleTriangles, SamePixelsAndDepthsAsEveryTriangle) { compare_all(false); }

TEST_F(VisibleTriangles, SamePixelsAndDepthsInTheScalarForms) { compare_all(true); }

// Selection sees every triangle: hits are made by triangles that no pixel
// shows, so the filter stands aside outside GL_RENDER.
TEST_F(VisibleTriangles, StandsAsideInSelection) {
  gltest::test_view();
  GLuint buf[64];
  glSelectBuffer(64, buf);
  glRenderMode(GL_SELECT);
  zc::WindowView view;
  EXPECT_FALSE(zc::window_view(view));
  glRenderMode(GL_RENDER);
  EXPECT_TRUE(zc::window_view(view));
  glPolygonMode(GL_FRONT, GL_LINE);
  EXPECT_FALSE(zc::window_view(view));
  glPolygonMode(GL_FRONT, GL_FILL);
}

zc::WindowView ortho_view(float tx, float ty, float tz) {
  zc::WindowView w{};
  w.projection[0] = w.projection[5] = 1.0f / 20;
  w.projection[10] = -1.0f / 100;
  w.projection[15] = 1;
  w.modelview[0] = w.modelview[5] = w.modelview[10] = w.modelview[15] = 1;
  w.modelview[12] = tx;
  w.modelview[13] = ty;
  w.modelview[14] = tz;
  w.viewport[2] = w.viewport[3] = 500;
  w.subpixel_bits = 8;
  w.culled = 2;
  return w;
}

// Without GL: what the four-wide forms keep, the scalar ones keep too; a
// sphere of 16 bands 14 pixels across keeps under a third of its triangles;
// one wholly beyond a clip plane none, one through a clip plane all.
TEST(VisibleTriangleLists, ScalarAndFourWideAgreeAndTheContractHolds) {
  const double r = 0.55;
  Lcg rng{3};
  for (int n : {2, 3, 5, 16, 31, 64}) {
    const Grid g(n, r);
    const zc::SphereCorners mesh = g.corners(r);
    const int count = static_cast<int>(g.index.size());
    std::vector<GLushort> a(count), b(count);
    for (int v = 0; v < 200; ++v) {
      zc::WindowView w = ortho_view(static_cast<float>(rng.in(-19, 19)),
                                    static_cast<float>(rng.in(-19, 19)), 0.0f);
      const double c = std::cos(rng.in(0, 6.3)), s = std::sin(rng.in(0, 6.3));
      w.modelview[5] = w.modelview[10] = static_cast<float>(c);
      w.modelview[6] = static_cast<float>(s);
      w.modelview[9] = static_cast<float>(-s);
      zc::visible_scalar_only(true);
      const int ka = zc::visible_triangles(w, mesh, g.index.data(), count, a.data());
      zc::visible_scalar_only(false);
      const int kb = zc::visible_triangles(w, mesh, g.index.data(), count, b.data());
      ASSERT_EQ(ka, kb) << "n " << n << ", view " << v;
      ASSERT_TRUE(std::equal(a.begin(), a.begin() + ka, b.begin())) << "n " << n << ", view " << v;
      if (n == 16) {
        EXPECT_LT(ka, count / 3);
      }
    }
  }
  const Grid g(16, r);
  const int count = static_cast<int>(g.index.size());
  std::vector<GLushort> out(count);
  EXPECT_EQ(zc::visible_triangles(ortho_view(30, 0, 0), g.corners(r), g.index.data(), count,
                                  out.data()),
            0); // off the screen to the right
  EXPECT_EQ(zc::visible_triangles(ortho_view(0, 0, 99.8f), g.corners(r), g.index.data(), count,
                                  out.data()),
            count); // through the far plane: nothing left out
  EXPECT_EQ(out, g.index);
}

} // namespace
