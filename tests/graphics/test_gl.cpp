// The shapes and the lighting under a real GL context (Mesa on a private
// Xvfb): what GL holds, what survives culling, how the atoms are lit, and
// the state each shape leaves. Feedback mode returns what would be rasterised.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "glcontext.h"
#include "glrecord.h"
#include "material.h"
#include "primitives.h"

namespace {

using Rgba = std::array<float, 4>;

struct FbVertex {
  float x, y, z; // window coordinates, depth 0 near .. 1 far
  Rgba c;
};

struct FbPrim {
  GLenum token;
  std::vector<FbVertex> v;
};

std::vector<FbPrim> feedback(const std::function<void()>& draw) {
  static std::vector<GLfloat> buf(1 << 16);
  glFeedbackBuffer(GLsizei(buf.size()), GL_3D_COLOR, buf.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint n = glRenderMode(GL_RENDER);
  EXPECT_GE(n, 0) << "feedback buffer overflow";
  std::vector<FbPrim> out;
  auto vertex = [&](GLint& i) {
    FbVertex v{buf[i], buf[i + 1], buf[i + 2], {buf[i + 3], buf[i + 4], buf[i + 5], buf[i + 6]}};
    i += 7;
    return v;
  };
  for (GLint i = 0; i < n;) {
    const GLenum token = GLenum(buf[i++]);
    FbPrim p{token, {}};
    int count = 0;
    if (token == GL_POLYGON_TOKEN)
      count = int(buf[i++]);
    else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
      count = 2;
    else if (token == GL_PASS_THROUGH_TOKEN)
      ++i;
    else
      count = 1;
    for (int k = 0; k < count; ++k) p.v.push_back(vertex(i));
    out.push_back(p);
  }
  return out;
}

class RealGL : public gltest::ContextSuite {
protected:
  void SetUp() override {
    ASSERT_TRUE(context) << "no GL context on Xvfb";
    gltest::test_view();
    draw.sphere0 = 5.0;
    draw.stress0 = 10.0;
    draw.spdiv = 4;
    draw.Celx = draw.Cely = draw.Celz = 1e-9;
    gltrace::calls.clear();
  }

  void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

  zc::DrawSettings draw;
};

Rgba get_light(GLenum what) {
  Rgba v{};
  glGetLightfv(GL_LIGHT0, what, v.data());
  return v;
}

Rgba get_material(GLenum what) {
  Rgba v{};
  glGetMaterialfv(GL_FRONT, what, v.data());
  return v;
}

TEST_F(RealGL, LightAndMaterialAsHandedToGL) {
  Rgba ambient{};
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient.data());
  EXPECT_EQ(ambient, (Rgba{0.2f, 0.2f, 0.2f, 1.0f}));
  GLboolean local = GL_TRUE, two_side = GL_TRUE;
  glGetBooleanv(GL_LIGHT_MODEL_LOCAL_VIEWER, &local);
  glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &two_side);
  EXPECT_EQ(local, GL_FALSE);
  EXPECT_EQ(two_side, GL_FALSE);

  EXPECT_EQ(get_light(GL_AMBIENT), (Rgba{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(get_light(GL_DIFFUSE), (Rgba{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(get_light(GL_SPECULAR), (Rgba{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(get_light(GL_CONSTANT_ATTENUATION)[0], 1.0f);
  EXPECT_EQ(get_light(GL_LINEAR_ATTENUATION)[0], 0.0f);
  EXPECT_EQ(get_light(GL_QUADRATIC_ATTENUATION)[0], 0.0f);
  // position and spot are held but not applied: GL's directional default
  EXPECT_EQ(get_light(GL_POSITION), (Rgba{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(get_light(GL_SPOT_CUTOFF)[0], 180.0f);

  EXPECT_EQ(get_material(GL_AMBIENT), (Rgba{0.2f, 0.2f, 0.2f, 1.0f}));
  EXPECT_EQ(get_material(GL_SPECULAR), (Rgba{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(get_material(GL_EMISSION), (Rgba{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(get_material(GL_SHININESS)[0], 0.0f);
  glDisable(GL_COLOR_MATERIAL); // the diffuse colour is tracked otherwise
  zc::SetMaterial();
  EXPECT_EQ(get_material(GL_DIFFUSE), (Rgba{0.3f, 0.3f, 0.3f, 1.0f}));
}

// The vertex nearest the window's centre, among what survives culling.
FbVertex facing(const std::vector<FbPrim>& prims) {
  FbVertex best{1e9f, 1e9f, 0, {}};
  for (const FbPrim& p : prims)
    for (const FbVertex& v : p.v)
      if (std::hypot(v.x - 250, v.y - 250) < std::hypot(best.x - 250, best.y - 250)) best = v;
  return best;
}

// A face towards the viewer shows its colour plus the 0.14 ambient floor; an
// edge-on face only the floor; and turning the model does not move the light.
TEST_F(RealGL, AtomsShowTheirColourOverTheAmbientFloor) {
  const float colour[4] = {0.5f, 0.3f, 0.1f, 1.0f};
  for (float turn : {0.0f, -90.0f, 45.0f}) {
    SCOPED_TRACE("turned by " + std::to_string(turn));
    glLoadIdentity();
    glRotatef(turn, 0, 1, 0);
    const auto prims = feedback([&] {
      glColor4fv(colour);
      zc::CuSphere(draw, 0, 0, 0);
    });
    ASSERT_FALSE(prims.empty());
    const FbVertex front = facing(prims);
    ASSERT_LT(std::hypot(front.x - 250, front.y - 250), 1.0f);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(front.c[c], colour[c] + 0.14f, 2e-3f);
    if (turn == 45.0f) continue;
    int rim = 0;
    for (const FbPrim& p : prims)
      for (const FbVertex& v : p.v)
        if (std::hypot(v.x - 250, v.y - 250) > 62.0f) {
          ++rim;
          for (int c = 0; c < 3; ++c) EXPECT_NEAR(v.c[c], 0.14f, 2e-3f);
        }
    EXPECT_GT(rim, 0);
  }
}

// All facets reach GL (Mesa hands them back as triangles, a quadrilateral as
// two); with back faces culled (start-up's state) exactly the hemisphere
// towards the viewer survives, so the facets run counter-clockwise seen from
// outside.
TEST_F(RealGL, FacetsSurvivingCulling) {
  struct Case {
    int spdiv;
    int triangles, front;
  };
  for (const Case& c : {Case{1, 0, 0}, Case{2, 8, 4}, Case{4, 16 + 2 * 16, 8 + 2 * 8}}) {
    SCOPED_TRACE("spdiv " + std::to_string(c.spdiv));
    draw.spdiv = c.spdiv;
    glDisable(GL_CULL_FACE);
    const auto all = feedback([&] { zc::CuSphere(draw, 0, 0, 0); });
    glEnable(GL_CULL_FACE);
    for (const FbPrim& p : all) {
      ASSERT_EQ(p.token, GLenum(GL_POLYGON_TOKEN));
      EXPECT_EQ(p.v.size(), 3u);
    }
    EXPECT_EQ(int(all.size()), c.triangles);

    const auto front = feedback([&] { zc::CuSphere(draw, 0, 0, 0); });
    EXPECT_EQ(int(front.size()), c.front);
    for (const FbPrim& p : front)
      for (const FbVertex& v : p.v) EXPECT_LE(v.z, 0.5f + 1e-6f); // the near half
  }
}

// Bonds, box and axes are drawn unlit in exactly their colours.
TEST_F(RealGL, LinesShowTheirOwnColours) {
  const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::vector<Rgba> colours; // one per line
  };
  const std::vector<Case> cases = {
      {"bond", [&] { zc::Cylinder(1, 2, 3, -4, -5, -6, grey); }, {Rgba{0.6f, 0.6f, 0.6f, 1.0f}}},
      {"box", [&] { zc::boundbox(draw, 0.5, 1.0, white); }, std::vector<Rgba>(12, {1, 1, 1, 1})},
      {"axes", [] { zc::coordaxis(); }, {Rgba{1, 0, 0, 1}, Rgba{0, 0, 1, 1}, Rgba{1, 1, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glLoadIdentity();
    glScalef(0.05f, 0.05f, 0.05f); // the axes' 250 units inside the view volume
    const auto prims = feedback(c.draw);
    ASSERT_EQ(prims.size(), c.colours.size());
    for (std::size_t k = 0; k < prims.size(); ++k) {
      EXPECT_TRUE(prims[k].token == GL_LINE_TOKEN || prims[k].token == GL_LINE_RESET_TOKEN);
      for (const FbVertex& v : prims[k].v) EXPECT_EQ(v.c, c.colours[k]) << "line " << k;
    }
  }
}

// Each shape hands back front faces filled and lighting on, with culling
// untouched; the colour and line width it set stay.
TEST_F(RealGL, EachShapeLeavesTheStartUpState) {
  const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  const float caller[4] = {0.1f, 0.2f, 0.3f, 1.0f};
  struct Case {
    const char* name;
    std::function<void()> draw;
    Rgba colour;
    float line_width; // 0: not set
  };
  const std::vector<Case> cases = {
      {"plain atom", [&] { zc::CuSphere(draw, 0, 0, 0); }, {0.1f, 0.2f, 0.3f, 1.0f}, 0},
      {"stretched atom", [&] { zc::CuSphere(draw, 1, 2, 3); }, {1.0f, 0.3f, 0.8f, 0.0f}, 0},
      {"bond", [&] { zc::Cylinder(0, 0, 0, 1, 1, 1, grey); }, {0.6f, 0.6f, 0.6f, 1.0f}, 2.0f},
      {"box", [&] { zc::boundbox(draw, 0.5, 2.0, grey); }, {0.6f, 0.6f, 0.6f, 1.0f}, 1.0f},
      {"axes", [] { zc::coordaxis(); }, {1.0f, 1.0f, 0.0f, 1.0f}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glLineWidth(7.0f);
    glColor4fv(caller);
    c.draw();
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_EQ(mode[1], GL_FILL);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    Rgba colour{};
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    EXPECT_EQ(colour, c.colour);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, c.line_width > 0 ? c.line_width : 7.0f);
  }
}

} // namespace
