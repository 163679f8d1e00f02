// The core's own model as a frame source: the atoms the core integrates, in
// the drawing coordinates the native frame draws them at.
#pragma once

#include "core.h"
#include "framesource.h"

namespace zc {

class CoreSource final : public FrameSource {
public:
  void advance() override; // mdproceed: one frame step while the run goes
  long long index() const override;
  // The frame step whose results the state holds: Ns names the next one.
  long long step() const override { return sim.Ns >= 2 ? sim.Ns - 1 : 0; }
  double time() const override; // s
  long long atoms() const override { return sim.Nmole; }
  void position(long long a, double* r) const override;
  // Read in every frame for every atom, so here where the frame's loops see it.
  void drawpos(long long a, double* d) const override {
    d[0] = sim.xx[a];
    d[1] = sim.yy[a];
    d[2] = sim.zz[a];
  }
  int kind(long long a) const override; // 0, 1: carbon of the first, second body; 2: copper
  std::string kindname(int k) const override;
  double value(long long a) const override; // the layer's energy or pressure colouring's value
  bool cell(double* origin, double (*edge)[3], bool* periodic) const override;
  unsigned steering() const override { return SteerRun | SteerDrag | SteerSpring | SteerInsert; }
};

extern CoreSource coresource;

} // namespace zc
