// Frames from a running engine (IMD): the newest frame the client took, in
// the player's form, over the model of the data file the engine read. Only
// the newest frame is kept; numbering counts the frames taken.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imdwire.h"
#include "lammpsdata.h"
#include "source.h"

namespace zc::big {

class ImdSource : public frames::Source {
public:
  // The data file's positions are the first frame, until the engine sends one.
  explicit ImdSource(const LammpsData& d);

  std::shared_ptr<const frames::Frame> first() const override { return first_; }
  long long count() const override { return count_; }
  bool indexed() const override { return false; }
  std::shared_ptr<const frames::Frame> frame(long long) override { return newest_; }
  std::shared_ptr<const frames::Frame> wait(long long) override { return newest_; }
  void prefetch(long long) override {}
  void waitindexed() override {}
  const std::vector<std::string>& quantities() const override { return none_; }
  int quantity() const override { return -1; }
  void choose(int) override {}
  std::vector<frames::Kind> kinds() const override { return kinds_; }

  // An engine frame (of the data file's atom count) becomes the newest.
  void take(const ImdFrame& f);
  std::shared_ptr<const frames::Frame> newest() const { return newest_; }
  const std::vector<double>& masses() const { return mass_; } // per atom
  const std::vector<int>& types() const { return type_; }     // per atom, from 1

private:
  std::shared_ptr<const frames::Frame> first_, newest_;
  long long count_ = 1;
  std::vector<frames::Kind> kinds_;
  std::vector<std::string> none_;
  std::vector<std::uint8_t> kind_;
  std::vector<double> mass_;
  std::vector<int> type_;
  double origin_[3] = {0, 0, 0}, edge_[3][3] = {};
};

} // namespace zc::big
