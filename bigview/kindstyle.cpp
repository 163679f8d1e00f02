/*
 * Picks how a species is drawn: its name is looked up among a few elements, exact in case, and an
 * unknown name takes a palette colour by its number.
 */
#include "kindstyle.h"

#include <cstring>

#include "hud.h"

namespace zc::big {

namespace {

struct Element {
  const char* name;
  float r, g, b;
  float covalent; // angstrom
};

const Element elements[] = {
    {"H", 0.90f, 0.90f, 0.90f, 0.31f},  {"C", 0.55f, 0.55f, 0.55f, 0.76f},
    {"N", 0.20f, 0.30f, 0.95f, 0.71f},  {"O", 0.90f, 0.15f, 0.10f, 0.66f},
    {"Si", 0.85f, 0.75f, 0.55f, 1.11f}, {"Cu", 0.85f, 0.50f, 0.20f, 1.32f},
    {"Au", 0.95f, 0.80f, 0.20f, 1.36f}, {"Ag", 0.80f, 0.80f, 0.85f, 1.45f},
    {"Fe", 0.75f, 0.40f, 0.25f, 1.32f}, {"Al", 0.65f, 0.65f, 0.75f, 1.21f},
    {"Ni", 0.40f, 0.80f, 0.40f, 1.24f}, {"S", 0.95f, 0.90f, 0.20f, 1.05f},
};

const float palette[8][3] = {{0.90f, 0.60f, 0.20f}, {0.30f, 0.60f, 0.95f}, {0.40f, 0.80f, 0.35f},
                             {0.85f, 0.30f, 0.45f}, {0.65f, 0.45f, 0.90f}, {0.20f, 0.80f, 0.80f},
                             {0.90f, 0.85f, 0.30f}, {0.70f, 0.70f, 0.70f}};

// Drawn radius per covalent radius: atoms a little apart, bonds visible between.
constexpr float kRadiusShare = 0.6f;

} // namespace

KindStyle kindstyle(const frames::Kind& k, int number) {
  // Radius and bond for an unknown name; 0.45 is kRadiusShare times 0.75, the same rule as for the
  // elements. Alpha stays 1 throughout.
  KindStyle s{{0, 0, 0, 1}, 0.45f, 0.75f};
  for (const Element& e : elements)
    if (k.name == e.name) {
      s.rgba[0] = e.r;
      s.rgba[1] = e.g;
      s.rgba[2] = e.b;
      // For carbon 0.6 * 0.76 = 0.456 angstrom.
      s.radius = kRadiusShare * e.covalent;
      s.bond = e.covalent;
      // The second carbon body, as the viewer's species colouring shows it.
      const float* own = k.name == "C" ? speciescolour[k.type == 2 ? 1 : 0]
                         : k.name == "Cu" ? speciescolour[2]
                                          : nullptr;
      // Replaces the table's colour for carbon and copper, so editing those two rows changes only
      // their sizes.
      if (own) std::memcpy(s.rgba, own, 3 * sizeof(float));
      return s;
    }
  // Numbers 8 apart share a colour; number must not be negative, since % keeps the sign.
  const float* p = palette[number % 8];
  std::memcpy(s.rgba, p, 3 * sizeof(float));
  return s;
}

} // namespace zc::big
