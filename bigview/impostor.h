// Atoms as ray-cast sphere impostors: one screen-facing triangle around each
// atom's outline, all in one draw; the fragment shader finds where the pixel's ray meets the
// sphere, shades that point and writes its depth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hidden.h"

namespace zc::big {

// Atoms from which finding the hidden ones costs less than drawing them: below,
// the spheres are large and few, and llvmpipe's set-up of them is cheap.
inline constexpr long long CULLFROM = 30000;

class Impostors {
public:
  // Needs a current context of GL 3.3 or later; false with err otherwise.
  bool init(std::string& err);
  // n atoms: x, y, z, radius (drawing units) and RGBA bytes each; xyzr must
  // stay as it is until the next upload (the hidden spheres are found in it).
  void upload(const float* xyzr, const std::uint8_t* rgba, long long n);
  // Draws them under the GL model-view and projection matrices now current;
  // scale is the model-view's uniform scale, persp true in a perspective
  // projection. Leaves the GL state as it found it.
  void draw(float scale, bool persp);
  // Draw leaves out the spheres the picture cannot show from this many atoms
  // on (the picture is the same either way); how many the last draw sent.
  void cullfrom(long long n) {
    cullfrom_ = n;
    rest_ = 0;
  }
  long long sent() const { return sent_; }

private:
  unsigned prog_ = 0, vao_ = 0, atoms_ = 0, colours_ = 0;
  int mv_ = -1, proj_ = -1, scale_ = -1, persp_ = -1;
  std::vector<float> three_;
  long long n_ = 0;
  long long cullfrom_ = CULLFROM;
  int rest_ = 0; // draws left that do not look
  long long sent_ = 0;
  // What the shown list was found for: the atoms sent, the matrices, the viewport.
  bool found_ = false;
  float mv_at_[16] = {}, proj_at_[16] = {}, scale_at_ = 0;
  int view_at_[4] = {};
  HiddenSpheres hidden_;
  const float* xyzr_ = nullptr;
  long long allocated_ = -1; // atoms the GL buffers hold
  std::vector<std::uint32_t> corner_colours_, shown_, corners_;
};

} // namespace zc::big
