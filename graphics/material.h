// The one white light, the dim global ambient term and the front-face
// material, handed to OpenGL once at start-up.
#pragma once

namespace zc {

struct LightModelRecord {
  float ambient[4];
  float local_viewer;
  float two_side;
};

struct LightRecord {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  // Held but never applied: light 0 keeps OpenGL's default position (a
  // directional light from the viewer's side) and has no spot cone.
  float position[4];
  float spot_direction[3];
  float spot_exponent;
  float spot_cutoff;
  float constant_attenuation;
  float linear_attenuation;
  float quadratic_attenuation;
};

struct MaterialRecord {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float shininess;
  float emission[4];
};

extern LightModelRecord Lmodel;
extern LightRecord Light0;
extern MaterialRecord Material;

// Start-up calls them in this order, with a current GL context.
void SetLight_MaterialParameter();
void SetLightModel();
void SetLight();
void SetMaterial();

} // namespace zc
