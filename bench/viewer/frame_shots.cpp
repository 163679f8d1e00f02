// Draws a fixed table of frames of one model (sphere subdivisions, plain and
// stress display, shading, rotation, zoom, perspective, a picked atom and its
// group, running frames) and writes each as a binary PPM, plus the hit records
// of a grid of pick positions, so that two builds can be compared picture for
// picture. Run in a model directory under an X display with GLX:
//   frame_shots OUTDIR
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "auxkit.h"
#include "core.h"
#include "glheaders.h"
#include "quietstart.h"
#include "viewer.h"
#include "viewstate.h"

namespace {

std::string outdir;
bool shown = false;

bool all_zero(const std::vector<unsigned char>& p) {
  for (unsigned char c : p)
    if (c) return false;
  return true;
}

void save(const std::string& name) {
  std::vector<unsigned char> px(500 * 500 * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_FRONT);
  glReadPixels(0, 0, 500, 500, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  if (all_zero(px)) {
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 500, 500, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  }
  std::FILE* f = std::fopen((outdir + "/" + name + ".ppm").c_str(), "wb");
  if (!f) std::exit(2);
  std::fprintf(f, "P6\n500 500\n255\n");
  for (int row = 499; row >= 0; --row) std::fwrite(px.data() + row * 1500, 1, 1500, f);
  std::fclose(f);
}

// The selection records of every atom under each point of a coarse grid.
void pickgrid(const std::string& name) {
  std::FILE* f = std::fopen((outdir + "/" + name + ".hits").c_str(), "w");
  if (!f) std::exit(2);
  for (int y = 10; y < 500; y += 20)
    for (int x = 10; x < 500; x += 20) {
      const int hits = zc::selectat(x, y);
      std::fprintf(f, "%d %d %d", x, y, hits);
      const unsigned int* p = zc::vs.selectBuf;
      for (int h = 0; h < hits; ++h) {
        const unsigned int n = *p++;
        std::fprintf(f, " [%u %u", p[0], p[1]);
        p += 2;
        for (unsigned int k = 0; k < n; ++k) std::fprintf(f, " %u", *p++);
        std::fprintf(f, "]");
      }
      std::fprintf(f, "\n");
    }
  std::fclose(f);
}

struct Look {
  const char* name;
  int spdiv, stress, flat;
  float spin_x, spin_y, scale;
  int perspective;
};

const Look looks[] = {
    {"s4", 4, 0, 0, 0, 0, 1, 0},           {"s16", 16, 0, 0, 0, 0, 1, 0},
    {"s1", 1, 0, 0, 0, 0, 1, 0},           {"s2", 2, 0, 0, 0, 0, 1, 0},
    {"s3", 3, 0, 0, 0, 0, 1, 0},           {"s7", 7, 0, 0, 0, 0, 1, 0},
    {"s4-stress", 4, 1, 0, 0, 0, 1, 0},    {"s16-stress", 16, 1, 0, 0, 0, 1, 0},
    {"s4-flat", 4, 0, 1, 0, 0, 1, 0},      {"s16-stress-flat", 16, 1, 1, 0, 0, 1, 0},
    {"s4-turned", 4, 0, 0, 37, -21, 1, 0}, {"s9-stress-turned", 9, 1, 0, -75, 140, 1, 0},
    {"s4-zoom", 4, 0, 0, 10, 20, 1.5f, 0}, {"s6-zoomout", 6, 1, 0, 0, 0, 0.444f, 0},
    {"s4-persp", 4, 0, 0, 15, 5, 1, 1},    {"s12-stress-persp", 12, 1, 0, 0, 0, 1, 1},
};

void look(const Look& l) {
  zc::sim.spdiv = l.spdiv;
  zc::vs.STRESS = l.stress ? 0 : 1;
  glShadeModel(l.flat ? GL_FLAT : GL_SMOOTH);
  zc::vs.spin_x = zc::vs.spin_lx = l.spin_x;
  zc::vs.spin_y = zc::vs.spin_ly = l.spin_y;
  zc::vs.scale = l.scale;
  if (l.perspective)
    zc::Perspective();
  else
    zc::Ortho();
}

void shots(const char* stage) {
  for (const Look& l : looks) {
    look(l);
    zc::ModelDraw();
    save(std::string(stage) + "-" + l.name);
  }
  look(looks[0]);
  zc::ModelDraw();
  pickgrid(std::string(stage) + "-s4");
  look(looks[6]);
  zc::ModelDraw();
  pickgrid(std::string(stage) + "-s4-stress");
}

void run() {
  if (!shown) return;
  shots("start");
  zc::CalcStart();
  for (int k = 0; k < 30; ++k) zc::mdproceed();
  zc::CalcStop();
  shots("f30");
  // A picked atom, alone and with its group, with the pointer standing still.
  zc::MoveOn();
  zc::vs.motion = zc::sim.Nmole / 2;
  for (int sign = 0; sign < 2; ++sign) {
    zc::vs.SIGN = sign;
    look(looks[6]);
    zc::ModelDraw();
    save(std::string("picked") + (sign ? "-group" : "-single"));
  }
  zc::MoveOff();
  zc::vs.SIGN = 0;
  // Frames that take their own step.
  zc::CalcContinue();
  for (int k = 0; k < 3; ++k) {
    look(looks[k == 2 ? 7 : 6]);
    zc::ModelDraw();
    save("running" + std::to_string(k));
  }
  std::exit(0);
}

void on_reshape(int w, int h) {
  zc::ReshapeWindow(w, h);
  shown = true;
}

void none() {}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: frame_shots OUTDIR (in a model directory)\n");
    return 2;
  }
  outdir = argv[1];
  zcbench::open_and_load("frame_shots");
  auxReshapeFunc(on_reshape);
  auxIdleFunc(run);
  auxMainLoop(none);
}
