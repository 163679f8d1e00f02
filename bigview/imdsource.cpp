/*
 * Builds the player's frames, the first from the data file and each later one from an engine
 * frame, to which take adds the kinds and origin the constructor kept.
 */
#include "imdsource.h"

#include <algorithm>

namespace zc::big {

ImdSource::ImdSource(const LammpsData& d) {
  for (int t = 0; t < d.ntypes; ++t)
    kinds_.push_back({d.name[t].empty() ? std::to_string(t + 1) : d.name[t], t + 1});
  kind_.resize(d.natoms);
  mass_.resize(d.natoms);
  type_ = d.type;
  for (long long a = 0; a < d.natoms; ++a) {
    // Types count from 1, kinds from 0: type 1 is kind 0.
    kind_[a] = static_cast<std::uint8_t>(d.type[a] - 1);
    mass_[a] = d.mass[d.type[a] - 1];
  }
  for (int k = 0; k < 3; ++k) origin_[k] = d.lo[k];
  // Each row is one edge vector; the tilts xy, xz and yz make it lower triangular.
  const double e[3][3] = {{d.hi[0] - d.lo[0], 0, 0},
                          {d.xy, d.hi[1] - d.lo[1], 0},
                          {d.xz, d.yz, d.hi[2] - d.lo[2]}};
  std::copy(&e[0][0], &e[0][0] + 9, &edge_[0][0]);
  auto f = std::make_shared<frames::Frame>();
  f->index = 0;
  f->n = d.natoms;
  f->pos = d.pos;
  f->kind = kind_;
  f->cell = true;
  std::copy(origin_, origin_ + 3, f->origin);
  std::copy(&edge_[0][0], &edge_[0][0] + 9, &f->edge[0][0]);
  first_ = newest_ = f;
}

void ImdSource::take(const ImdFrame& in) {
  if (in.x.size() != 3 * kind_.size()) return;
  // A new frame each time, so a holder of the former one keeps it unchanged.
  auto f = std::make_shared<frames::Frame>();
  f->index = count_++;
  f->n = static_cast<long long>(kind_.size());
  f->pos = in.x;
  f->kind = kind_;
  if (in.has_time) {
    f->step = in.step;
    f->time = in.time;
  }
  f->cell = true;
  std::copy(origin_, origin_ + 3, f->origin);
  if (in.has_box) {
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) f->edge[r][k] = in.box[3 * r + k];
  } else {
    // Without a box the data file's edges serve, not the last frame's.
    std::copy(&edge_[0][0], &edge_[0][0] + 9, &f->edge[0][0]);
  }
  newest_ = f;
}

} // namespace zc::big
