// The core's own model as a frame source: the atoms the core integrates, in
// the drawing coordinates the native frame draws them at.
#pragma once

#include "framesource.h"

namespace zc {

class CoreSource final : public FrameSource {
public:
  void advance() override; // mdproceed: one frame step while the run goes
  long long index() const override;
  long long step() const override;
  double time() const override; // s
  long long atoms() const override;
  void position(long long a, double* r) const override;
  void drawpos(long long a, double* d) const override;
  int kind(long long a) const override; // 0, 1: carbon of the first, second body; 2: copper
  std::string kindname(int k) const override;
  double value(long long a) const override; // the layer's energy or pressure colouring's value
  bool cell(double* origin, double (*edge)[3], bool* periodic) const override;
  unsigned steering() const override { return SteerRun | SteerDrag | SteerSpring | SteerInsert; }
};

extern CoreSource coresource;

} // namespace zc
