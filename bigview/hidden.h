// The spheres an orthographic picture cannot show: each one whose every pixel
// some drawn sphere covers, nearer by a margin beyond the depth buffer's
// steps and the float rounding on GL's way. Leaving them out changes no pixel
// and no depth: a hidden sphere never wins a pixel's depth test, whatever the
// order. Pure geometry over GL's own matrices; no GL calls.
#pragma once

#include <cstdint>
#include <vector>

namespace zc::big {

class HiddenSpheres {
public:
  // xyzr: n spheres (centre, radius in model units, the radius times scale
  // in eye units); mv, proj: GL's column-major matrices; view: the viewport.
  // Fills shown with the spheres that may reach a pixel, in their order.
  // False (shown untouched) when the projection is not an axis-aligned
  // orthographic one: then every sphere is to be drawn.
  bool find(const float* xyzr, long long n, float scale, const float* mv, const float* proj,
            const int* view, std::vector<std::uint32_t>& shown);

private:
  std::vector<float> eye_;      // 4 n: centre (eye coordinates), radius
  std::vector<int> rows_;       // 2 n: the pixel rows an atom can cover, first and last
  std::vector<float> near_;     // per pixel: the eye z every pixel's depth is nearer than
  std::vector<float> colx_;  // eye x of each pixel column's centre
  std::vector<double> rowy_; // eye y of each pixel row's
  std::vector<std::uint8_t> seen_;
};

} // namespace zc::big
