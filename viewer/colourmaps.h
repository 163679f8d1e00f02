// Tables of published colour maps, for the layer's colour scales.
#pragma once

namespace zc {

inline constexpr int VIRIDIS = 256; // colours, looked up as matplotlib does: u * 256, the last at 1
inline constexpr int COOLWARM = 33; // points, evenly spaced, in between linear

extern const float viridis[VIRIDIS][3];
extern const float coolwarm[COOLWARM][3];

} // namespace zc
