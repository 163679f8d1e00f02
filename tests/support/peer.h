// Runs a physics peer (lmp, or mpirun with lmp) so that it never touches an X
// server: Open MPI's hwloc opens every X display it can reach through its GL
// component, which resets or loses the private servers of the GL tests that
// run beside it, and lmp dies when such a server goes away under it.
#pragma once

#include <string>
#include <vector>

namespace zctest {

// This process's environment without DISPLAY and with HWLOC_COMPONENTS=-gl.
std::vector<std::string> peer_environment();

// True when name is an executable on PATH.
bool on_path(const char* name);

// Runs argv (argv[0] looked up on PATH) in dir with that environment, its
// standard output and error into the file out, stdin from /dev/null. Waits for
// it to end, at most timeout_s seconds (then kills it). Returns its exit
// status; -1 when it could not start, was killed or ran out of time, with the
// reason in why.
int run_peer(const std::vector<std::string>& argv, const std::string& dir, const std::string& out,
             std::string& why, int timeout_s = 900);

} // namespace zctest
