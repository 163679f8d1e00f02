// The live plots: the history of temperature, thermostat target and total
// energy, one sample per frame step, drawn as a strip chart.
#pragma once

#include <cstdio>

#include "hud.h"

namespace zc {

// Takes a sample when the state holds a frame step not sampled yet.
void recordhistory(History& h);

// Draws the two panels (temperature with its target, total energy) in the
// rectangle at (x, y) of w x h pixels.
void drawplots(const History& h, float x, float y, float w, float hgt);

// One line describing what the plots show, for the test hook.
void describeplots(const History& h, std::FILE* out);

} // namespace zc
