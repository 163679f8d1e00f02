// Where the frames the viewer shows come from: the core's own model, a
// trajectory, or a running engine. Drawing, picking, the information layer
// and capture take the frame's atoms from its source instead of asking which
// mode runs, and a source says what steering it takes. Atoms are numbered
// from 0 in the source's own order.
#pragma once

#include <string>

namespace zc {

// The steering a source takes, as bits of FrameSource::steering.
enum Steer : unsigned {
  SteerRun = 1u,    // start, pause and continue: the core's run, the playing, the engine
  SteerDrag = 2u,   // an atom or its group moved by hand
  SteerSpring = 4u, // a spring pulls an atom or a group's centre
  SteerInsert = 8u, // atoms added
  SteerSeek = 16u,  // any frame by its number
  SteerRate = 32u,  // how often frames come
};

class FrameSource {
public:
  virtual ~FrameSource() = default;

  // Moves on by one drawn frame's worth: the core's frame step while it runs,
  // the playing, the engine's newest frame.
  virtual void advance() = 0;

  // The frame shown: its number (from 0), the step it holds (-1: none), its
  // time (NaN: none; in the source's own units) and its atoms.
  virtual long long index() const = 0;
  virtual long long step() const = 0;
  virtual double time() const = 0;
  virtual long long atoms() const = 0;

  // Atom a: where it is (angstrom) and where it is drawn (drawing units),
  // its kind (species, body or type: an index into the source's kinds) and
  // the kind's name, and the per-atom value it carries (NaN: none).
  virtual void position(long long a, double* r) const = 0;
  virtual void drawpos(long long a, double* d) const = 0;
  virtual int kind(long long a) const = 0;
  virtual std::string kindname(int k) const = 0;
  virtual double value(long long a) const = 0;

  // The cell, false when the frame has none: its corner and edge vectors
  // (one a row, angstrom) and which axes are periodic.
  virtual bool cell(double* origin, double (*edge)[3], bool* periodic) const = 0;

  virtual unsigned steering() const = 0;
};

} // namespace zc
