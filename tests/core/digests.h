// The bit-identity record's runs: a table of models, each run frame step by
// frame step from its start-up with a chained digest of the whole simulation
// state after every step (test_bitident.cpp compares the digests with the
// stored record; record_digests prints them, for builds that have no stored
// record of their own, such as the double-precision-pi ones).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared_models.h"

namespace zctest::record {

constexpr int kEvery = 100; // frames between stored checkpoints

struct Case {
  const char* name;
  const char* dir;       // a model directory below the source tree, or
  Model (*build)();      // a built model
  int gstep;             // 0: from data/param
};

extern const Case kCases[14];

// The chained digest at frame 0 (after start-up) and every kEvery frame
// steps up to frames; model directories are below source.
std::vector<std::uint64_t> digests(const Case& c, int frames, const std::string& source);

// The record's lines of those digests: model, frame step, digest in hex.
std::string lines(const Case& c, const std::vector<std::uint64_t>& marks);

} // namespace zctest::record
