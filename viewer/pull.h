// Pulling with a spring: a mode in which the right button does not move the
// picked atom but tethers it (or, in group mode, its group's centre of mass)
// to the pointer with a harmonic spring while the run goes on.
#pragma once

namespace zc {

// Keys: the mode on and off; the stiffness halved and doubled.
void PullMode();
void Softer();
void Stiffer();
// Right button release, after MoveOff: the spring lets go.
void PullOff();

// In each frame with a picked atom: the pull in spring mode, else the drag.
void PickedMove();
// The tether line, in frames while the spring holds.
void drawtether();

} // namespace zc
