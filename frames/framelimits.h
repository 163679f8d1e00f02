// What a trajectory file may ask for: every count and length read from a file
// is checked against these before anything is allocated for it.
#pragma once

#include <cstddef>

namespace zc::frames {

inline constexpr long long ATOMSMAX = 10000000;  // atoms in one frame
inline constexpr int LINEMAX = 65536;            // bytes of one line, its end included
inline constexpr int TOKENSMAX = 256;            // per-atom columns
inline constexpr int KINDSMAX = 64;              // species and types told apart
inline constexpr int NAMEMAX = 16;               // characters of a species name
inline constexpr double COORDMAX = 1e7;          // |coordinate|, angstrom (1 mm)
inline constexpr int INDEXMAX = 1 << 20;         // frame offsets kept; beyond, every other
inline constexpr std::size_t CHUNK = 8u << 20;   // bytes read at once
inline constexpr std::size_t CACHEBYTES = 768u << 20; // frames kept in memory, at least two
inline constexpr int CACHEMAX = 8;

} // namespace zc::frames
