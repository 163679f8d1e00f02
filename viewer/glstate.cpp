// The drawing state fixed once at start-up: black background, the light and
// material, depth test, back-face culling, and colour driving the diffuse
// material.
#include "glheaders.h"
#include "material.h"
#include "viewer.h"

namespace zc {

void glstate() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  SetLight_MaterialParameter();
  SetLightModel();
  SetLight();
  SetMaterial();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);
  glPolygonMode(GL_FRONT, GL_FILL);
  glShadeModel(GL_SMOOTH);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glColorMaterial(GL_FRONT, GL_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
}

} // namespace zc
