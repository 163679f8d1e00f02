// Past the file-size limit (ulimit -f) a write raises SIGXFSZ, whose default
// ends the program with the file cut short. Ignored, the write fails with
// EFBIG instead, and the program reports it as it reports any failed write.
#pragma once

#include <csignal>

namespace zc {

// Called once at the start of a program that writes files.
inline void ignore_sigxfsz() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace zc
