// Leaving out the spheres a picture cannot show changes nothing: each scene,
// under each view, drawn with and without them gives the same pixels and the
// same depths, under a real GL context (Mesa) on a private Xvfb.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "impostor.h"
#include "xvfb.h"

namespace {

constexpr int kSize = 500;

struct Rng {
  std::uint64_t s;
  double in(double a, double b) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return a + (b - a) * static_cast<double>(s >> 11) / 9007199254740992.0;
  }
};

struct Scene {
  std::vector<float> xyzr;
  std::vector<std::uint8_t> rgba;
  void add(double x, double y, double z, double r, Rng& g) {
    xyzr.insert(xyzr.end(), {float(x), float(y), float(z), float(r)});
    for (int k = 0; k < 3; ++k) rgba.push_back(static_cast<std::uint8_t>(g.in(40, 255)));
    rgba.push_back(255);
  }
  long long n() const { return static_cast<long long>(xyzr.size() / 4); }
};

// A block on a cubic grid, two radii, a little shaken: most spheres hidden.
Scene block(int m, double a, Rng& g) {
  Scene s;
  for (int i = 0; i < m * m * m; ++i)
    s.add((i % m - m / 2.0) * a + g.in(-0.1, 0.1), ((i / m) % m - m / 2.0) * a,
          (i / (m * m) - m / 2.0) * a + g.in(-0.1, 0.1), i % 7 ? 0.46 : 0.79, g);
  return s;
}

// Spheres in the same places twice, other colours: exact ties in depth,
// which the first drawn wins.
Scene twins(Rng& g) {
  Scene s = block(8, 1.4, g);
  Scene t = s;
  for (long long a = 0; a < s.n(); ++a)
    t.add(s.xyzr[4 * a], s.xyzr[4 * a + 1], s.xyzr[4 * a + 2], s.xyzr[4 * a + 3], g);
  return t;
}

// Rippled layers over a slab: spheres seen through the gaps of those in front.
Scene layers(Rng& g) {
  Scene s;
  for (int l = 0; l < 4; ++l)
    for (int i = 0; i < 40; ++i)
      for (int j = 0; j < 40; ++j)
        s.add(i * 1.23 - 24 + (j % 2) * 0.6, j * 1.06 - 21, l * 3.35 + std::sin(0.3 * i + l), 0.46, g);
  for (int k = 0; k < 3 * 400; ++k)
    s.add((k % 20) * 2.55 - 25, ((k / 20) % 20) * 2.55 - 25, -8 - (k / 400) * 2.2, 0.79, g);
  return s;
}

struct View {
  const char* what;
  double turn[3];     // degrees about x, y, z
  double scale;       // of the model
  double ortho[6];    // glOrtho's volume
  int viewport[4];
  bool persp;
};

std::vector<std::uint8_t> picture(zc::big::Impostors& sp, const View& v, bool cull,
                                  long long& sent) {
  glViewport(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (v.persp)
    gluPerspective(60.0, 1.0, 10.0, 600.0);
  else
    glOrtho(v.ortho[0], v.ortho[1], v.ortho[2], v.ortho[3], v.ortho[4], v.ortho[5]);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (v.persp) glTranslatef(0, 0, -60);
  glRotatef(static_cast<float>(v.turn[0]), 1, 0, 0);
  glRotatef(static_cast<float>(v.turn[1]), 0, 1, 0);
  glRotatef(static_cast<float>(v.turn[2]), 0, 0, 1);
  const float s = static_cast<float>(v.scale);
  glScalef(s, s, s);
  sp.cullfrom(cull ? 0 : std::numeric_limits<long long>::max());
  sp.draw(s, v.persp);
  sent = sp.sent();
  glFinish();
  std::vector<std::uint8_t> out(kSize * kSize * 8);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, out.data() + 4 * kSize * kSize);
  return out;
}

class Hidden : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (zctest::start_xvfb("640x640x24").empty()) return;
#ifdef __SANITIZE_ADDRESS__
    // As the graphics tests: the leak check stops every thread, and has faulted
    // on a rasteriser thread; drawing in this thread gives the same pixels.
    setenv("LP_NUM_THREADS", "0", 0);
#endif
    int argc = 1;
    char name[] = "bigview_gl_tests";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(kSize, kSize);
    window = glutCreateWindow("bigview_gl_tests");
    glEnable(GL_DEPTH_TEST);
  }
  static void TearDownTestSuite() {
#ifdef __SANITIZE_ADDRESS__
    // Leaks looked for while the driver is loaded: what it leaves unfreed at
    // its unloading would be reported too, under no name.
    __lsan_do_leak_check();
#endif
    if (window > 0) {
      glutDestroyWindow(window);
      glutExit();
    }
    zctest::stop_xvfb();
  }
  static int window;
};

int Hidden::window = 0;

TEST_F(Hidden, LeavingOutTheHiddenSpheresChangesNoPixelNorDepth) {
  ASSERT_GT(window, 0) << "no GL window";
  zc::big::Impostors sp;
  std::string err;
  ASSERT_TRUE(sp.init(err)) << err;
  Rng g{7};
  struct Case {
    const char* what;
    Scene scene;
    bool hides; // most of its spheres are hidden in the fitted view
  };
  std::vector<Case> cases;
  cases.push_back({"block", block(16, 1.6, g), true});
  cases.push_back({"twins", twins(g), true});
  cases.push_back({"layers", layers(g), false});
  const View views[] = {
      {"unturned", {0, 0, 0}, 0.6, {-20, 20, -20, 20, -20, 20}, {0, 0, kSize, kSize}, false},
      {"turned", {31, -47, 12}, 0.6, {-20, 20, -20, 20, -20, 20}, {0, 0, kSize, kSize}, false},
      {"near", {75, 10, 200}, 1.7, {-20, 20, -20, 20, -20, 20}, {0, 0, kSize, kSize}, false},
      {"panned, cut by the clip planes", {-20, 33, 5}, 1.2, {-9, 31, -25, 15, -6, 9}, {0, 0, kSize, kSize}, false},
      {"small and off centre", {12, 190, -60}, 0.21, {-20, 20, -20, 20, -20, 20}, {37, 11, 400, 300}, false},
      {"far apart pixels", {45, 45, 0}, 0.08, {-20, 20, -20, 20, -20, 20}, {0, 0, kSize, kSize}, false},
      {"perspective", {20, 30, 0}, 0.6, {}, {0, 0, kSize, kSize}, true},
  };
  for (const Case& c : cases) {
    sp.upload(c.scene.xyzr.data(), c.scene.rgba.data(), c.scene.n());
    for (const View& v : views) {
      SCOPED_TRACE(std::string(c.what) + ", " + v.what);
      long long all = 0, some = 0;
      const auto want = picture(sp, v, false, all);
      const auto got = picture(sp, v, true, some);
      EXPECT_EQ(all, c.scene.n());
      long long differ = 0;
      for (std::size_t k = 0; k < want.size(); ++k) differ += want[k] != got[k];
      EXPECT_EQ(differ, 0);
      // Something was drawn, and left out where the scene hides it.
      long long lit = 0;
      for (int k = 0; k < kSize * kSize; ++k) lit += want[4 * k] | want[4 * k + 1] | want[4 * k + 2] ? 1 : 0;
      EXPECT_GT(lit, 100);
      if (v.persp)
        EXPECT_EQ(some, all);
      else if (c.hides && v.scale >= 0.6)
        EXPECT_LT(some, all * 9 / 10);
      else
        EXPECT_LE(some, all);
    }
  }
}

} // namespace
