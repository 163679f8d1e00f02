// Peer runs in an environment without X: the spawn, the bounded wait.
#include "peer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// Starts a child program with a filtered copy of this process's environment and polls until it
// ends or its time runs out. run_peer builds that copy with peer_environment, redirects the
// child's streams and reduces the wait status to one int, with failure text in why. on_path is
// independent of both.
extern char** environ;

namespace zctest {

std::vector<std::string> peer_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // The '=' belongs to the compared prefix, so DISPLAY_X=1 is kept. An inherited
    // HWLOC_COMPONENTS is dropped so that the entry appended below is the only one.
    if (std::strncmp(*e, "DISPLAY=", 8) == 0 || std::strncmp(*e, "HWLOC_COMPONENTS=", 17) == 0)
      continue;
    env.emplace_back(*e);
  }
  env.emplace_back("HWLOC_COMPONENTS=-gl");
  return env;
}

bool on_path(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  // The <= admits an empty last entry: for "a:" the second pass has at = 2 = size and tries ".",
  // as for other empty entries.
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
    if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

int run_peer(const std::vector<std::string>& argv, const std::string& dir, const std::string& out,
             std::string& why, int timeout_s) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env = peer_environment();
  std::vector<char*> envp;
  // These pointers refer into env's strings, so env must stay unchanged until the spawn.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Actions run in the order added, so a relative out is resolved inside dir.
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) {
    why = "cannot start " + argv[0] + ": " + std::strerror(err);
    return -1;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      why = std::string("waitpid: ") + std::strerror(errno);
      return -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child, which would otherwise stay a zombie.
      waitpid(pid, &status, 0);
      why = argv[0] + " did not end within " + std::to_string(timeout_s) + " s";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  why = argv[0] + " ended by signal " + std::to_string(WTERMSIG(status));
  return -1;
}

} // namespace zctest
