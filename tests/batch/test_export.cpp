// The runner's LAMMPS export end to end: what it refuses and how, what it
// leaves behind on a failed write, the tiles' velocities, and the script it
// writes from a run description.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "model.h"

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using zctest::run_in;
using zctest::slurp;

namespace {

// Eight carbon atoms 5 A apart in a periodic 10 A cube, one of them held, at
// velocities with a net momentum.
zctest::Files lattice(const std::string& run = "3 1 50", const std::string& gstep = "10") {
  std::string fort1, vel;
  int n = 0;
  const double v[8][3] = {{310, -120, 45},  {-80, 220, 130}, {150, 90, -260}, {-200, -30, 75},
                          {40, 175, -95},   {260, -140, 20}, {-115, 60, 180}, {0, 0, 0}};
  for (double x : {-0.25, 0.25})
    for (double y : {-0.25, 0.25})
      for (double z : {-0.25, 0.25}) {
        fort1 += std::to_string(n + 1) + " 1 " + std::to_string(x) + " " + std::to_string(y) +
                 " " + std::to_string(z) + "\n";
        vel += std::to_string(v[n][0]) + " " + std::to_string(v[n][1]) + " " +
               std::to_string(v[n][2]) + "\n";
        ++n;
      }
  return {
      {"fort3", "8 Nmole\n1.0e-9 1.0e-9 1.0e-9 Celx,Y,Z\n0 0 0 IpbcX,Y,Z\n2.0e-16 Dt\n" + run +
                    " Nstep,Nse,Nsg\n0 Iprob\n"},
      {"fort1", fort1 + vel},
      {"fort12", "0\n"},
      {"fort2", "8 1 1 1 0 0 0\n"},
      {"param", "0.5 1.0e10 0.0 0.0 60.0 " + gstep + "\n"},
  };
}

std::string batch(const std::string& args) { return std::string(ZC_BATCH) + " " + args; }

std::vector<std::string> entries(const fs::path& d) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(d, ec)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Runs sh -c command with its standard stream fd on a pipe nobody reads.
int status_on_closed_pipe(const std::string& dir, const std::string& command, int fd) {
  int p[2];
  if (pipe(p) != 0) return -2;
  close(p[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    dup2(p[1], fd);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  close(p[1]);
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// The Velocities section of a data file: id -> (vx, vy, vz).
std::map<long, std::vector<double>> velocities(const std::string& data) {
  std::map<long, std::vector<double>> v;
  std::istringstream in(data.substr(data.find("\nVelocities\n") + 12));
  long id;
  double x, y, z;
  while (in >> id >> x >> y >> z) v[id] = {x, y, z};
  return v;
}

} // namespace

// One line on stderr naming the directory and the reason, status 255, and
// nothing left: no new directory, no partial file, an existing one untouched.
TEST(Export, RefusalsAndFailedWrites) {
  struct Case {
    const char* what;
    std::string run, gstep; // data/fort3's Nstep, Nse, Nsg; data/param's Gstep
    std::string prefix;     // shell commands before the runner
    std::string args;
    std::string target; // "new", "file", "dangling", "dir" (existing, with a file in it)
    std::string line;   // the end of stderr
  } cases[] = {
      {"a run LAMMPS cannot count", "42949674 1 50", "50", "", "", "new",
       "a run of 2147483654 steps is longer than LAMMPS's run command takes (2147483647).\n"},
      {"the longest run it can", "42949673 1 50", "50", "", "", "ok", ""},
      {"a dump interval LAMMPS cannot count", "3 1 2147483647", "10", "", "", "dir",
       "a trajectory interval of 21474836470 steps is beyond LAMMPS's 2147483647.\n"},
      {"too many atoms", "3 1 50", "10", "", "--replicate 1000000 1000 1", "new",
       "the replicated model would hold more than LAMMPS's 2147483647 atoms.\n"},
      {"a dangling link", "3 1 50", "10", "", "", "dangling", "is a symbolic link to nothing.\n"},
      {"a file", "3 1 50", "10", "", "", "file", "is not a directory.\n"},
      // The first failed write ends the export, under a real limit on file size.
      {"a file-size limit", "3 1 50", "10", "ulimit -f 16; ", "--replicate 300 10 10", "new",
       "write error on data.lmp (File too large).\n"},
      {"a file-size limit, existing directory", "3 1 50", "10", "ulimit -f 16; ",
       "--replicate 300 10 10", "dir", "write error on data.lmp (File too large).\n"},
  };
  for (const Case& c : cases) {
    zctest::TempModel m(lattice(c.run, c.gstep));
    const fs::path out = fs::path(m.dir()) / "out";
    if (c.target == "file") std::ofstream(out) << "x";
    if (c.target == "dangling") fs::create_symlink(fs::path(m.dir()) / "nowhere" / "out", out);
    if (c.target == "dir") {
      fs::create_directory(out);
      std::ofstream(out / "notes") << "x";
    }
    auto r = run_in(m.dir(), c.prefix + batch("--export-lammps out " + c.args));
    if (c.target == "ok") {
      EXPECT_EQ(r.status, 0) << c.what << r.err;
      EXPECT_THAT(slurp((out / "in.lmp").string()), HasSubstr("\nrun 2147483604\n")) << c.what;
      continue;
    }
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_THAT(r.err, EndsWith("\nout : " + c.line)) << c.what;
    EXPECT_EQ(r.out, "SUBROUTINE PARAME\nSUBROUTINE INPUT\nSUBROUTINE INTER\n") << c.what;
    if (c.target == "new") {
      EXPECT_FALSE(fs::exists(fs::symlink_status(out))) << c.what;
    } else if (c.target == "dir") {
      EXPECT_EQ(entries(out), std::vector<std::string>{"notes"}) << c.what;
    } else if (c.target == "dangling") {
      EXPECT_FALSE(fs::exists(fs::path(m.dir()) / "nowhere")) << c.what;
    }
    std::vector<std::string> left{"data"};
    if (c.target != "new") left.push_back("out");
    EXPECT_EQ(entries(m.dir()), left) << c.what; // no partial file either
  }
}

TEST(Export, OptionsItRefuses) {
  zctest::TempModel m(lattice());
  struct Case {
    const char* args;
    const char* message;
  } bad[] = {
      {"--replicate 2 1 1", "--replicate needs --export-lammps"},
      {"--export-lammps out --same-velocities", "--same-velocities needs --replicate"},
      {"--export-lammps out --seed 3", "--seed needs --replicate"},
      {"--export-lammps out --replicate 2 1 1 --seed -3", "'-3' is not a seed"},
      {"--export-lammps out --replicate 2 1 1 --seed 3 --same-velocities",
       "--same-velocities draws no velocities"},
      {"--export-lammps out --replicate 0 1 1", "'0' is not a replication count"},
      {"--lammps-script run.txt --frames 3", "--lammps-script takes no other option"},
  };
  for (const auto& b : bad) {
    auto r = run_in(m.dir(), batch(b.args));
    EXPECT_EQ(r.status, 2) << b.args;
    EXPECT_THAT(r.err, HasSubstr(b.message)) << b.args;
    EXPECT_FALSE(fs::exists(fs::path(m.dir()) / "out")) << b.args;
  }
}

TEST(Export, HelpNamesTheProgramAndTheModel) {
  zctest::TempModel m(lattice());
  auto r = run_in(m.dir(), batch("--help"));
  EXPECT_THAT(r.out, HasSubstr("Usage: zarncarbon-batch [OPTION]"));
  EXPECT_THAT(r.out, HasSubstr("with the KIM model zarncarbon_C_Cu, and"));
}

// A closed pipe is a lost line like a full disk: status 255, not death by SIGPIPE.
TEST(Export, ClosedPipesAreWriteErrors) {
  zctest::TempModel m(lattice("100000 1 50"));
  EXPECT_EQ(status_on_closed_pipe(m.dir(), batch("--help"), 1), 255);
  EXPECT_EQ(status_on_closed_pipe(m.dir(), batch(""), 1), 255);
  EXPECT_EQ(status_on_closed_pipe(m.dir(), batch(""), 2), 255);
}

// Every tile but the first draws its own thermal velocities, with the model's
// kinetic energy and momentum; --same-velocities copies the model's.
TEST(Export, ReplicatedTilesGetTheirOwnVelocities) {
  zctest::TempModel m(lattice());
  auto mass_v2 = [](const std::map<long, std::vector<double>>& v, long first, long n, double p[3]) {
    double k = 0.0;
    p[0] = p[1] = p[2] = 0.0;
    for (long id = first; id < first + n; ++id)
      for (int a = 0; a < 3; ++a) {
        k += v.at(id)[a] * v.at(id)[a];
        p[a] += v.at(id)[a];
      }
    return k;
  };
  std::map<std::string, std::string> data;
  for (const char* opts : {"", "--seed 1", "--seed 2", "--same-velocities"}) {
    const std::string dir = std::string("out") + std::to_string(data.size());
    auto r = run_in(m.dir(), batch("--export-lammps " + dir + " --replicate 3 1 2 " + opts));
    ASSERT_EQ(r.status, 0) << r.err;
    data[opts] = slurp(m.dir() + "/" + dir + "/data.lmp");
    const std::string script = slurp(m.dir() + "/" + dir + "/in.lmp");
    EXPECT_THAT(script, HasSubstr(std::string(opts) == "--same-velocities"
                                      ? "the same in every tile (--same-velocities)"
                                      : "each other tile has its own"))
        << opts;
  }
  EXPECT_EQ(data[""], data["--seed 1"]);
  EXPECT_NE(data["--seed 1"], data["--seed 2"]);
  const auto fresh = velocities(data["--seed 2"]);
  const auto same = velocities(data["--same-velocities"]);
  ASSERT_EQ(fresh.size(), 48u);
  double p0[3], p[3];
  const double k0 = mass_v2(same, 1, 7, p0); // the free atoms of the first tile
  for (long t = 0; t < 6; ++t) {
    const double kt = mass_v2(fresh, 1 + 8 * t, 7, p);
    EXPECT_NEAR(kt, k0, 1e-12 * k0) << t;
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(p[a], p0[a], 1e-12 * std::sqrt(k0)) << t;
    EXPECT_EQ(fresh.at(8 + 8 * t), same.at(8)) << "held atom of tile " << t;
    for (long i = 1; i <= 8; ++i) {
      EXPECT_EQ(same.at(i + 8 * t), same.at(i));
      if (t == 0) {
        EXPECT_EQ(fresh.at(i), same.at(i));
      } else if (i < 8) {
        EXPECT_NE(fresh.at(i + 8 * t), same.at(i));
      }
    }
  }
}

// The runner's own outputs under a file-size limit: one line with the reason.
TEST(Export, FileSizeLimitOnTheLog) {
  zctest::TempModel m(lattice("2000 1 50"));
  auto r = run_in(m.dir(), "ulimit -f 16; " + batch("--log run.csv"));
  EXPECT_EQ(r.status, 255);
  EXPECT_THAT(r.err, EndsWith("\nrun.csv : write error (File too large).\n"));
}

// The run descriptions of tools/exportlammps.py: a description that cannot be
// used is one line naming the file and the problem, and no script.
TEST(Export, RunDescriptionsItRefuses) {
  zctest::TempModel m(lattice());
  const std::string good = "atoms 10\nsteps 100\ntimestep 0.00025\nmasses 12.011 12.011 63.546\n";
  struct Case {
    const char* what;
    std::string text; // "<dir>" for a directory in place of the file
    std::string line;
  } cases[] = {
      {"an unknown key", good + "colour blue\n", "line 5: unknown key colour."},
      {"a key twice", good + "steps 3\n", "line 5: steps is given twice."},
      {"a boundary", good + "boundary p q p\n", "line 5: boundary needs three of p and m."},
      {"a run LAMMPS cannot count", "atoms 10\nsteps 2147483648\ntimestep 1e-3\nmasses 1 1 1\n",
       "line 2: steps needs a whole number within 0 .. 2147483647."},
      {"no time step", "atoms 10\nsteps 100\nmasses 1 1 1\n",
       "atoms, steps and timestep are needed."},
      {"a zero time step", "atoms 10 # comments count as lines\n\nsteps 100\ntimestep 0\n",
       "line 4: timestep is not above 0 and at most 1 ps."},
      {"no masses", "atoms 10\nsteps 100\ntimestep 1e-3\n", "masses are needed."},
      {"more free atoms than atoms", good + "free 11\n", "free is more than atoms."},
      {"a target that is not a number", good + "target nan\n",
       "line 5: target needs one finite number."},
      {"text a terminal would act on", good + "what \x1b]0;x\a\n",
       "line 5: what needs one line of printable text."},
      {"a directory", "<dir>", "not a regular file."},
      {"a file too large", good + std::string(70000, '#') + "\n", "larger than 65536 bytes."},
  };
  for (const Case& c : cases) {
    const fs::path f = fs::path(m.dir()) / "run.txt";
    fs::remove_all(f);
    if (c.text == "<dir>")
      fs::create_directory(f);
    else
      std::ofstream(f) << c.text;
    auto r = run_in(m.dir(), batch("--lammps-script run.txt"));
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_EQ(r.err, "run.txt : " + c.line + "\n") << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
  std::ofstream(fs::path(m.dir()) / "run.txt") << good;
  auto r = run_in(m.dir(), batch("--lammps-script run.txt"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\nrun 100\n"));
}
