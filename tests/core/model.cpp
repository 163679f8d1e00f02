// Throw-away model directories for tests, and running a program in one.
#include "model.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core.h"

namespace fs = std::filesystem;

namespace zctest {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// Keeps the caller's working directory across a load.
struct Cwd {
  fs::path old = fs::current_path();
  // The member old is initialised before this body runs, so it holds the caller's directory, and
  // the destructor goes back there even if the load throws.
  explicit Cwd(const std::string& d) { fs::current_path(d); }
  ~Cwd() { fs::current_path(old); }
};

} // namespace

TempModel::TempModel(const Files& files) {
  std::string tmpl = (fs::temp_directory_path() / "zc-model-XXXXXX").string();
#ifdef _WIN32
  // No mkdtemp: random names until create_directory makes a new directory.
  std::random_device rd;
  // create_directory returns false when the name is already taken, which draws another number;
  // other failures throw and end the loop.
  do tmpl = (fs::temp_directory_path() / ("zc-model-" + std::to_string(rd()))).string();
  while (!fs::create_directory(tmpl));
#else
  // mkdtemp replaces the X's in place, so tmpl then holds the real name.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
#endif
  dir_ = tmpl;
  // Must come before the writes, since ofstream creates no directories.
  fs::create_directory(fs::path(dir_) / "data");
  for (const auto& [name, text] : files) write(name, text);
}

TempModel::~TempModel() {
  // With an error code remove_all reports failure without throwing, as a destructor must not
  // throw.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void TempModel::write(const std::string& name, const std::string& text) const {
  std::ofstream(fs::path(dir_) / "data" / name) << text;
}

void TempModel::load() const {
  Cwd cwd(dir_);
  // The reset comes first because it would wipe the paths set below, which are relative and so
  // need the changed directory.
  zc::sim = zc::State{};
  std::snprintf(zc::sim.file1, zc::FNAMELEN, "data/fort1");
  std::snprintf(zc::sim.file2, zc::FNAMELEN, "data/fort2");
  std::snprintf(zc::sim.file3, zc::FNAMELEN, "data/fort3");
  std::snprintf(zc::sim.file12, zc::FNAMELEN, "data/fort12");
  zc::parame();
  zc::input();
}

RunResult run_in(const std::string& dir, const std::string& command) {
  RunResult r;
  fs::path out = fs::path(dir) / ".out", err = fs::path(dir) / ".err";
  // The redirections open after the cd, so dir must be absolute.
  std::string cmd = "cd '" + dir + "' && " + command + " >'" + out.string() + "' 2>'" +
                    err.string() + "'";
  int st = std::system(cmd.c_str());
#ifdef _WIN32
  r.status = st;
#else
  // The exit code is packed in a wait status; -1 means the shell did not exit normally.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
#endif
  r.out = slurp(out.string());
  r.err = slurp(err.string());
  fs::remove(out);
  fs::remove(err);
  return r;
}

// Positions are fractions of the x edge: 0.1315 of 1.0e-9 m is 1.315 A.
Files dimer_files() {
  return {
      {"fort3", "2 Nmole\n1.0e-9 1.0e-9 1.0e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2.0e-16 Dt\n"
                "3 1 50 Nstep,Nse,Nsg\n0 Iprob\n"},
      {"fort1", "1 1 0.0 0.0 0.0\n2 1 0.1315 0.0 0.0\n0 0 0\n0 0 0\n"},
      {"fort12", "0\n"},
      {"fort2", ""},
      {"param", "0.5 1.0e10 0.0 0.0 60.0 10\n"},
  };
}

} // namespace zctest
