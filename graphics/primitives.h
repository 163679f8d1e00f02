// The immediate-mode shapes every frame is made of. Each draws in the current
// model-view frame and leaves the state start-up set: front faces filled,
// lighting on.
#pragma once

namespace zc {

inline constexpr float colset4[4] = {1.0f, 0.3f, 0.8f, 0.0f};
inline constexpr float redcolor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr float bluecolor[4] = {0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr float yellowcolor[4] = {1.0f, 1.0f, 0.0f, 1.0f};

// Drawing units per metre, this module's own copies.
inline constexpr double TransFacX = 1.5e10;
inline constexpr double TransFacY = 1.5e10;
inline constexpr double TransFacZ = 1.5e10;

// Half the initial 500-pixel window width; it does not follow resizes.
inline constexpr float AxisLength = 250.0f;

// What the shapes take from the model; the caller fills it before drawing.
struct DrawSettings {
  double sphere0 = 0; // radius of an unstressed atom, drawing units
  double stress0 = 0; // the stress that doubles a semi-axis
  int spdiv = 0;      // sphere subdivision; none drawn at 0 or below
  double Celx = 0, Cely = 0, Celz = 0; // cell edges, metres
  // Send a sphere's triangles only where they can reach a pixel; for drawing
  // to the screen, never for selection.
  bool visible_only = false;
};

// The semi-axes of an atom from its principal stresses, into r; true when all
// three stresses stretch it, which shows it in colset4.
bool atom_semiaxes(const DrawSettings& ds, double s1, double s2, double s3, double* r);

// An atom centred on the origin with semi-axes along x, y and z, from the
// principal stresses s1 <= s2 <= s3 (zeros for a plain sphere). Sets colset4
// when all three stresses stretch the atom.
void CuSphere(const DrawSettings& ds, double s1, double s2, double s3);

// One bond from (x1, y1, z1) to (x2, y2, z2), unlit, 2 pixels wide.
void Cylinder(double x1, double y1, double z1, double x2, double y2, double z2,
              const float* colour);

// The edges of a box of half-extents f * cell edge * TransFac / d, centred on
// the origin, unlit.
void boundbox(const DrawSettings& ds, double f, double d, const float* colour);

// The x, y and z axes from the origin in red, blue and yellow, unlit.
void coordaxis();

} // namespace zc
