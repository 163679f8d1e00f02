// The model a live engine runs, from the LAMMPS data file it was started
// with (the export's data.lmp): atom count, types, masses and box. The
// engine's frames carry only positions, in ascending atom ID order.
#pragma once

#include <string>
#include <vector>

namespace zc::big {

// At most this many atom types (the player's kinds are bytes, its legend short).
inline constexpr int LMPDATA_MAXTYPES = 64;
inline constexpr std::size_t LMPDATA_MAXLINE = 65536;

struct LammpsData {
  long long natoms = 0;
  int ntypes = 0;
  std::vector<double> mass;       // per type, index type - 1; 0: not given
  std::vector<std::string> name;  // per type: the element the Masses comment or mass names
  std::vector<int> type;          // per atom, in ascending ID order
  std::vector<float> pos;         // 3 natoms, angstrom, in ascending ID order
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  double xy = 0, xz = 0, yz = 0;
};

// Reads path; at most maxatoms atoms. False with one line in err naming the
// file and the fault; every count is checked before anything is allocated.
bool readlammpsdata(const std::string& path, long long maxatoms, LammpsData& d, std::string& err);

} // namespace zc::big
