// The run description that tools/exportlammps.py hands to the runner
// (--lammps-script FILE), so that both write one script: lines of a key and its
// values, '#' starting a comment.
#pragma once

#include <string>
#include <string_view>

#include "lammps_script.h"

namespace zc {

// Largest description read (it holds a dozen short lines).
inline constexpr std::size_t kRunFileMax = 64 * 1024;

// Fills r from text; on refusal returns false with the reason in why
// ("line N: ...").
bool read_lammps_run(std::string_view text, LammpsRun& r, std::string& why);

} // namespace zc
