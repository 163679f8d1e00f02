// The fixed light, light model and front material, set once at start-up.
#include "material.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

namespace zc {

LightModelRecord Lmodel;
LightRecord Light0;
MaterialRecord Material;

namespace {

void set4(float* to, float r, float g, float b, float a) {
  to[0] = r;
  to[1] = g;
  to[2] = b;
  to[3] = a;
}

} // namespace

// Only fills the records and makes no OpenGL call. As globals they start as zeros, so the three
// functions below would send black colours and zero attenuation if they ran first.
void SetLight_MaterialParameter() {
  set4(Lmodel.ambient, 0.2f, 0.2f, 0.2f, 1.0f);
  Lmodel.local_viewer = 0.0f;
  Lmodel.two_side = 0.0f;

  set4(Light0.ambient, 0.5f, 0.5f, 0.5f, 1.0f);
  set4(Light0.diffuse, 1.0f, 1.0f, 1.0f, 1.0f);
  set4(Light0.specular, 1.0f, 1.0f, 1.0f, 1.0f);
  // Attenuation divides by constant + linear d + quadratic d^2, which is 1 here at every distance
  // d.
  Light0.constant_attenuation = 1.0f;
  Light0.linear_attenuation = 0.0f;
  Light0.quadratic_attenuation = 0.0f;

  // Ambient light gives 0.2 x 0.2 from the light model plus 0.5 x 0.2 from light 0, that is 0.14;
  // diffuse adds up to 0.3, so these colours reach at most 0.44.
  set4(Material.ambient, 0.2f, 0.2f, 0.2f, 1.0f);
  set4(Material.diffuse, 0.3f, 0.3f, 0.3f, 1.0f);
  // A black specular colour cancels the light's white one, so the shininess has no visible effect.
  set4(Material.specular, 0.0f, 0.0f, 0.0f, 1.0f);
  Material.shininess = 0.0f;
  set4(Material.emission, 0.0f, 0.0f, 0.0f, 1.0f);
}

void SetLightModel() {
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Lmodel.ambient);
  glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, Lmodel.local_viewer);
  glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, Lmodel.two_side);
}

void SetLight() {
  glLightfv(GL_LIGHT0, GL_AMBIENT, Light0.ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, Light0.diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, Light0.specular);
  glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, Light0.constant_attenuation);
  glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, Light0.linear_attenuation);
  glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, Light0.quadratic_attenuation);
}

void SetMaterial() {
  glMaterialfv(GL_FRONT, GL_AMBIENT, Material.ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, Material.diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, Material.specular);
  glMaterialfv(GL_FRONT, GL_SHININESS, &Material.shininess);
  glMaterialfv(GL_FRONT, GL_EMISSION, Material.emission);
}

} // namespace zc
