// A throw-away model directory for tests: writes data/ files, runs the core's
// start-up on them in-process, and removes the directory afterwards.
#pragma once

#include <map>
#include <string>

namespace zctest {

using Files = std::map<std::string, std::string>; // name below data/ -> contents

class TempModel {
public:
  explicit TempModel(const Files& files);
  ~TempModel();
  TempModel(const TempModel&) = delete;
  TempModel& operator=(const TempModel&) = delete;

  const std::string& dir() const { return dir_; }
  void write(const std::string& name, const std::string& text) const;
  // Resets the state, sets the data paths, runs parame and input in the model dir.
  void load() const;

private:
  std::string dir_;
};

// Runs a program with its working directory in dir; captures both streams.
struct RunResult {
  int status = -1;
  std::string out, err;
};
RunResult run_in(const std::string& dir, const std::string& command);

// The whole contents of a file (empty if it cannot be read).
std::string slurp(const std::string& path);

// A small default model: two carbon atoms of species 1 at Re0 in a 10 A cube.
Files dimer_files();

} // namespace zctest
