// The atom lines of one frame, parsed into the frame's arrays, on a few
// threads when there are many.
#pragma once

#include <string>

#include "frame.h"
#include "kinds.h"
#include "layout.h"

namespace zc::frames {

struct AtomSink {
  const Header* h;
  int quantity; // into h->layout.quantities, -1: none
  Kinds* kinds;
  Frame* f;     // arrays sized for h->n
};

// Lines [b, e), count of them, the first being atom line first. False with
// err naming the atom line (from 1) and the fault.
bool parseatoms(const AtomSink& s, const char* b, const char* e, long long first, long long count,
                std::string& err);

// Puts the atoms in id order when the ids are exactly 1 .. n.
void byid(Frame& f);

} // namespace zc::frames
