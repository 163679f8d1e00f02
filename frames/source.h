// Where the player's frames come from: a trajectory file, or anything else
// that hands over numbered frames of the same form (a running simulation).
// Frames are shared and never change once handed over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame.h"

namespace zc::frames {

class Source {
public:
  virtual ~Source() = default;

  // The first frame, there from the start.
  virtual std::shared_ptr<const Frame> first() const = 0;
  // Frames there are so far, and whether more can come.
  virtual long long count() const = 0;
  virtual bool indexed() const = 0;
  // Frame k when it is at hand; otherwise asks for it and returns null.
  virtual std::shared_ptr<const Frame> frame(long long k) = 0;
  // Frame k, waiting for it; null when there is none.
  virtual std::shared_ptr<const Frame> wait(long long k) = 0;
  virtual void prefetch(long long k) = 0;
  // Waits until count() is final.
  virtual void waitindexed() = 0;

  // The per-atom quantities the frames can carry in value, the one chosen
  // (-1: none; choosing may forget the frames at hand) and the kinds named so far.
  virtual const std::vector<std::string>& quantities() const = 0;
  virtual int quantity() const = 0;
  virtual void choose(int q) = 0;
  virtual std::vector<Kind> kinds() const = 0;
};

} // namespace zc::frames
