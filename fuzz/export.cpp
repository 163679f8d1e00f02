// libFuzzer target for the run descriptions the runner reads with
// --lammps-script: any bytes are either refused with a reason, or give a
// description within LAMMPS's counts whose script has no non-finite number
// and no line that escapes its comment; anything else traps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lammps_runfile.h"
#include "lammps_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > zc::kRunFileMax) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zc::LammpsRun r;
  std::string why;
  if (!zc::read_lammps_run(text, r, why)) {
    if (why.empty() || why.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (r.natoms < 1 || r.natoms > zc::kLammpsMaxInt || r.nfree < 0 || r.nfree > r.natoms ||
      r.steps < 0 || r.steps > zc::kLammpsMaxInt || r.every < 1 || r.dump_every < 1 ||
      !(r.dt_ps > 0.0) || !std::isfinite(r.target) || !std::isfinite(r.rate))
    std::abort();
  static std::FILE* sink = std::tmpfile();
  std::rewind(sink);
  zc::Sink out(sink);
  zc::write_input_script(out, r);
  if (!out.flush()) std::abort();
  const long n = std::ftell(sink);
  std::string script(static_cast<std::size_t>(n), '\0');
  std::rewind(sink);
  if (std::fread(script.data(), 1, script.size(), sink) != script.size()) std::abort();
  // Free text stays inside its comment: every line is a comment, blank, or a
  // command, and no command holds a non-finite number.
  std::size_t pos = 0;
  while (pos < script.size()) {
    std::size_t nl = script.find('\n', pos);
    if (nl == std::string::npos) nl = script.size();
    const std::string_view line(script.data() + pos, nl - pos);
    pos = nl + 1;
    if (line.empty() || line[0] == '#') continue;
    if (!(line[0] >= 'a' && line[0] <= 'z')) std::abort();
    for (const char* bad : {"nan", "inf", "NaN", "Inf"})
      if (line.find(bad) != std::string_view::npos) std::abort();
  }
  return 0;
}
