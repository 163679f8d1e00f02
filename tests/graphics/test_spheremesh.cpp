// The atom sphere as drawn against the sphere sent the plain way, one
// GL_POLYGON per facet with a normal before each vertex, under the same real
// GL context: every pixel and every selection hit record must be the same.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "glcontext.h"
#include "glrecord.h"
#include "kernels.h"
#include "primitives.h"
#include "spheremesh.h"

namespace {

zc::DrawSettings ds; // what both spheres are drawn with

// The facets one polygon each, straight from the surface formula.
void polygon_sphere(double r1, double r2, double r3, int n) {
  const double h = static_cast<double>(3.1415927f) / n;
  auto point = [&](int i, int j) {
    const double x = r1 * std::sin(i * h) * std::cos(j * h);
    const double y = r2 * std::sin(i * h) * std::sin(j * h);
    const double z = r3 * std::cos(i * h);
    const GLfloat nv[3] = {GLfloat(x / (r1 * r1)), GLfloat(y / (r2 * r2)), GLfloat(z / (r3 * r3))};
    const GLfloat v[3] = {GLfloat(x), GLfloat(y), GLfloat(z)};
    glNormal3fv(nv);
    glVertex3fv(v);
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 2 * n; ++j) {
      glBegin(GL_POLYGON);
      point(i, j);
      point(i + 1, j);
      if (i != n - 1) point(i + 1, j + 1);
      if (i != 0) point(i, j + 1);
      glEnd();
    }
}

struct Scene {
  const char* name;
  int n;
  double s1, s2, s3; // principal stresses; sphere0 2, stress0 10
  bool flat;
  float turn;
};

const Scene scenes[] = {
    {"plain 4", 4, 0, 0, 0, false, 0},       {"plain 16", 16, 0, 0, 0, false, 0},
    {"plain 2", 2, 0, 0, 0, false, 0},       {"plain 3 flat", 3, 0, 0, 0, true, 0},
    {"ellipsoid 7", 7, 5, 10, 20, false, 33}, {"ellipsoid 16 flat", 16, 4, 9, 25, true, -70},
    {"stretched 64", 64, 1, 2, 40, false, 120},
};

// A row of atoms, some overlapping, under one turned view.
void draw(const Scene& sc, const std::function<void(double, double, double)>& sphere) {
  const float colour[4] = {0.8f, 0.7f, 0.5f, 0.0f};
  glShadeModel(sc.flat ? GL_FLAT : GL_SMOOTH);
  for (int a = 0; a < 5; ++a) {
    glPushMatrix();
    glRotatef(sc.turn, 0.0f, 0.5f, 1.0f);
    glTranslatef(-12.0f + 5.5f * a, 1.3f * a - 3.0f, 0.7f * a);
    glRotatef(17.0f * a, 1.0f, 0.0f, 0.0f);
    glLoadName(GLuint(a));
    glColor4fv(colour);
    sphere(sc.s1, sc.s2, sc.s3);
    glPopMatrix();
  }
  gltrace::calls.clear(); // the call log is not looked at here
}

void mesh(double s1, double s2, double s3) { zc::CuSphere(ds, s1, s2, s3); }

void reference(double s1, double s2, double s3) {
  const double r0 = ds.sphere0, t = ds.stress0;
  auto radius = [&](double s) {
    const double r = r0 * (1.0 + s / t);
    return r >= r0 ? r : r0;
  };
  const double r1 = radius(s1), r2 = radius(s2), r3 = radius(s3);
  if (r1 > r0 && r2 > r0 && r3 > r0) glColor4fv(zc::colset4);
  polygon_sphere(r1, r2, r3, ds.spdiv);
}

std::vector<unsigned char> picture(const Scene& sc,
                                   const std::function<void(double, double, double)>& sphere) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw(sc, sphere);
  glFinish();
  std::vector<unsigned char> px(500 * 500 * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 500, 500, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// The hit records of a small pick region at every point of a coarse grid.
std::vector<GLuint> hits(const Scene& sc,
                         const std::function<void(double, double, double)>& sphere) {
  std::vector<GLuint> all;
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  for (int y = 5; y < 500; y += 25)
    for (int x = 5; x < 500; x += 25) {
      GLuint buf[512];
      glSelectBuffer(512, buf);
      glRenderMode(GL_SELECT);
      glInitNames();
      glPushName(~0u);
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadIdentity();
      gluPickMatrix(x, y, 2.0, 2.0, viewport);
      glOrtho(-20, 20, -20, 20, -100, 100);
      glMatrixMode(GL_MODELVIEW);
      draw(sc, sphere);
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      const GLint n = glRenderMode(GL_RENDER);
      all.push_back(GLuint(n));
      for (GLint h = 0, k = 0; h < n; ++h) {
        const GLuint names = buf[k];
        all.insert(all.end(), buf + k, buf + k + 3 + names);
        k += 3 + names;
      }
    }
  return all;
}

class SphereMesh : public gltest::ContextSuite {
protected:
  void SetUp() override {
    ASSERT_TRUE(context) << "no GL context on Xvfb";
    gltest::test_view();
    ds.sphere0 = 2.0;
    ds.stress0 = 10.0;
  }

  void TearDown() override {
    glShadeModel(GL_SMOOTH);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
};

TEST_F(SphereMesh, SamePixelsAndHitsAsOnePolygonPerFacet) {
  for (const Scene& sc : scenes) {
    SCOPED_TRACE(sc.name);
    ds.spdiv = sc.n;
    const std::vector<unsigned char> want = picture(sc, reference);
    const std::vector<unsigned char> got = picture(sc, mesh);
    int lit = 0, differ = 0;
    for (std::size_t k = 0; k < want.size(); ++k) {
      lit += want[k] != 0;
      differ += want[k] != got[k];
    }
    EXPECT_GT(lit, 1000); // the atoms are in the picture
    EXPECT_EQ(differ, 0);
    if (sc.n > 16) continue; // selection in the plain way is slow at fine subdivisions
    const std::vector<GLuint> want_hits = hits(sc, reference);
    EXPECT_GT(want_hits.size(), 20u * 20u); // some points hit an atom
    EXPECT_EQ(hits(sc, mesh), want_hits);
  }
}

// The vertices and normals reach GL as the floats of the surface formula,
// to the bit, in the baseline build of the four-wide rows and, where the
// processor has it, the AVX2 one (kernels.h).
TEST_F(SphereMesh, VerticesAndNormalsAreTheFormulasFloats) {
  const double radii[][3] = {{2, 2, 2}, {2.5, 3.1, 7.9}, {0.7, 0.7001, 1e-3}, {13.3, 2, 5.55}};
  const zc::Build start = zc::kernelbuild();
  for (zc::Build build : {zc::Build::baseline, zc::Build::avx2}) {
    if (!zc::usekernelbuild(build)) continue;
    for (int n : {2, 3, 5, 16, 31, 64})
      for (const auto& r : radii) {
        SCOPED_TRACE("spdiv " + std::to_string(n) + ", radii " + std::to_string(r[0]) +
                     (build == zc::Build::avx2 ? ", AVX2" : ", baseline"));
        ds.spdiv = n;
        gltrace::calls.clear();
        zc::spheremesh(r[0], r[1], r[2], n);
        const std::vector<gltrace::Prim> prims = gltrace::primitives();
        gltrace::calls.clear();
        ASSERT_EQ(prims.size(), 1u);
        const double h = static_cast<double>(3.1415927f) / n;
        std::size_t at = 0;
        int wrong = 0;
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < 2 * n; ++j) {
            std::vector<std::pair<int, int>> c = {{i, j}, {i + 1, j}};
            if (i != n - 1) c.push_back({i + 1, j + 1});
            if (i != 0) c.push_back({i, j + 1});
            for (std::size_t t = 0; t + 2 < c.size(); ++t)
              for (const auto& [a, b] : {c[t + 1], c[t + 2], c[0]}) {
                const double x = r[0] * std::sin(a * h) * std::cos(b * h);
                const double y = r[1] * std::sin(a * h) * std::sin(b * h);
                const double z = r[2] * std::cos(a * h);
                const gltrace::Vec3 v{GLfloat(x), GLfloat(y), GLfloat(z)};
                const gltrace::Vec3 nv{GLfloat(x / (r[0] * r[0])), GLfloat(y / (r[1] * r[1])),
                                       GLfloat(z / (r[2] * r[2]))};
                ASSERT_LT(at, prims[0].vertices.size());
                wrong += prims[0].vertices[at] != v || prims[0].normals[at] != nv;
                ++at;
              }
          }
        EXPECT_EQ(at, prims[0].vertices.size());
        EXPECT_EQ(wrong, 0);
      }
  }
  zc::usekernelbuild(start);
}

} // namespace
