// The headless runner end to end: its two streams, its exit status, its
// options and its refusals, on small fixture models.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "model.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using zctest::run_in;

namespace {

std::string slurp(const fs::path& p) { return zctest::slurp(p.string()); }

// A copy of a fixture model in a temporary directory.
struct Copy {
  fs::path dir;
  // Only the data directory is copied; the expected streams stay in the fixture, and a test may
  // change or delete inputs without touching it.
  explicit Copy(const std::string& name) {
    std::string tmpl = (fs::temp_directory_path() / "zc-batch-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of tmpl.
    dir = mkdtemp(tmpl.data());
    fs::copy(fs::path(ZC_FIXTURES) / name / "data", dir / "data", fs::copy_options::recursive);
  }
  ~Copy() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Runs in the copy, because the runner is given no model path and reads data/ relative to its
  // working directory. The arguments go into the command unquoted, so a test can use shell syntax
  // in them.
  zctest::RunResult run(const std::string& args = "") const {
    return run_in(dir.string(), std::string(ZC_BATCH) + " " + args);
  }
};

// The timing values differ from run to run.
std::string untimed(const std::string& out) {
  // Matches a value with exactly two decimals after any number of spaces, so "ELAPSED TIME[s]=
  // 0.12" becomes "ELAPSED TIME[s]=<time>". A value in another format stays as it is and fails the
  // comparison.
  static const std::regex t("(CPU TIME    \\[s\\]=|ELAPSED TIME\\[s\\]=) *[0-9]+\\.[0-9][0-9]\n");
  return std::regex_replace(out, t, "$1<time>\n");
}

// rfind from position 0 can match only at the start of a line. An empty prefix matches every line,
// which splits a whole text into rows.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> r;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(prefix, 0) == 0) r.push_back(l);
  return r;
}

// The path lines that open stderr. They appear even when data/param is missing, and the spelling
// has to match the runner's output exactly.
const char* kPaths = "(coord.)data/fort1\n(b.c.  )data/fort2\n(param.)data/fort3\n"
                     "(group)data/fort12\n(graphic paramter)data/param\n";

} // namespace

// The parameter is the name of a fixture directory, which must hold data, expected.out and
// expected.err.
class Golden : public testing::TestWithParam<std::string> {};

// The stored output was checked by hand when it was made (tests/batch/update-goldens.sh).
TEST_P(Golden, StreamsMatchLineForLine) {
  Copy c(GetParam());
  auto r = c.run();
  EXPECT_EQ(r.status, 0);
  const fs::path f = fs::path(ZC_FIXTURES) / GetParam();
  EXPECT_EQ(untimed(r.out), slurp(f / "expected.out"));
  // Only stdout carries timings, so stderr is compared as it stands.
  EXPECT_EQ(r.err, slurp(f / "expected.err"));
}

INSTANTIATE_TEST_SUITE_P(Batch, Golden,
                         testing::Values("dimer", "nstep0", "mixed", "c60-spin"));

TEST(Batch, StartUpOrderAndEndReport) {
  Copy c("dimer");
  auto r = c.run();
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(untimed(r.out), "SUBROUTINE PARAME\nSUBROUTINE INPUT\nSUBROUTINE INTER\n"
                            "CPU TIME    [s]=<time>\nELAPSED TIME[s]=<time>\n");
  // rfind with position 0 returns 0 only if stderr begins with this text. The computed figures
  // after "density,volume(c)" are left to the golden test.
  EXPECT_EQ(r.err.rfind(std::string(kPaths) + "(std.sphere) 5.00000e-01\n"
                        "(std.stress) 1.00000e+10\n(View point)0.000000 0.000000 60.000000\n"
                        "(Gstep)10\ndensity,volume(c)",
                        0),
            0u);
  // Frame steps 1..Nstep; no temperature line for the first.
  auto t = lines_starting(r.err, "(step/");
  // Start-up gives the line for step 0, and frame steps 2 and 3 give the other two. The 21
  // characters compared end just before the temperature value.
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].substr(0, 21), "(step/10)0(Sys.temp.)");
  EXPECT_EQ(t[1].substr(0, 21), "(step/10)2(Sys.temp.)");
  EXPECT_EQ(t[2].substr(0, 21), "(step/10)3(Sys.temp.)");
}

TEST(Batch, NstepZeroEndsBeforeAnyStep) {
  Copy c("nstep0");
  auto r = c.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(untimed(r.out), testing::EndsWith("SUBROUTINE INTER\nCPU TIME    [s]=<time>\n"
                                                "ELAPSED TIME[s]=<time>\n"));
  // The one line left is that of start-up.
  EXPECT_EQ(lines_starting(r.err, "(step/").size(), 1u);
}

// Frame steps 1 and 2 run, and with the start-up line and none for step 1 that makes two
// temperature lines. Stdout holds no timing here, so it is compared without untimed.
TEST(Batch, FramesStopWithoutTheEndReport) {
  Copy c("dimer");
  auto r = c.run("--frames 2");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "SUBROUTINE PARAME\nSUBROUTINE INPUT\nSUBROUTINE INTER\n");
  EXPECT_EQ(lines_starting(r.err, "(step/").size(), 2u);
}

// Status 255 stands for input or output that fails, while a wrong command line gives 2. The empty
// stdout shows that data/param is read before the first SUBROUTINE line.
TEST(Batch, MissingGraphicsParametersAfterThePaths) {
  Copy c("dimer");
  fs::remove(c.dir / "data" / "param");
  auto r = c.run();
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, std::string(kPaths) + "data/param : no such file.\n");
  EXPECT_EQ(r.out, "");
}

TEST(Batch, GstepOutsideItsRangeIsRefused) {
  // 0 and 51 are the nearest values outside 1..50, and -2 adds a sign. The value is echoed on
  // stderr before it is refused.
  for (const char* g : {"0", "51", "-2"}) {
    Copy c("dimer");
    std::ofstream(c.dir / "data" / "param") << "0.5 1e10 0 0 60 " << g << "\n";
    auto r = c.run();
    EXPECT_EQ(r.status, 255) << g;
    EXPECT_THAT(r.err, testing::EndsWith(std::string("(Gstep)") + g + "\ndata/param : Gstep " + g +
                                         " is outside 1..50.\n"));
    EXPECT_EQ(r.out, "");
  }
}

// Each case must end in a named refusal rather than a run on a misread value. 4294967306 is 2^32 +
// 10, so cut to 32 bits it would pass as Gstep 10, and a reader that stops at the first non-digit
// would take 1e1 as 1 and 10abc as 10. 1e400 is beyond the range of a double.
TEST(Batch, GraphicsParametersThatCannotBeUsedAreRefused) {
  struct Case {
    const char* what;
    std::string param; // "<dir>" or "<fifo>" in place of the file
    std::string tail;  // the end of stderr
  } cases[] = {
      {"wraps", "0.5 1e10 0 0 60 4294967306\n",
       "(View point)0.000000 0.000000 60.000000\n"
       "data/param : Gstep '4294967306' is out of range.\n"},
      {"exponent", "0.5 1e10 0 0 60 1e1\n", "data/param : Gstep '1e1' is not an integer.\n"},
      {"junk", "0.5 1e10 0 0 60 10abc\n", "data/param : Gstep '10abc' is not an integer.\n"},
      {"stress overflows", "0.5 1e400 0 0 60 10\n",
       "data/param : stress0 is not a finite number.\n"},
      {"eye not a number", "0.5 1e10 0 nan 60 10\n",
       "data/param : Eyey is not a finite number.\n"},
      {"radius infinite", "inf 1e10 0 0 60 10\n", "data/param : sphere0 is not a finite number.\n"},
      {"directory", "<dir>", "(graphic paramter)data/param\ndata/param : not a regular file.\n"},
      {"fifo", "<fifo>", "(graphic paramter)data/param\ndata/param : not a regular file.\n"},
  };
  for (const Case& c : cases) {
    Copy cp("dimer");
    const fs::path p = cp.dir / "data" / "param";
    // The copied file has to go first, since neither a directory nor a fifo can be created over
    // it.
    fs::remove(p);
    // Opening a fifo for reading normally blocks until a writer comes, and there is none here, so
    // a runner that did not check the file type would hang instead of failing.
    if (c.param == "<dir>")
      fs::create_directory(p);
    else if (c.param == "<fifo>")
      ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
    else
      std::ofstream(p) << c.param;
    auto r = cp.run();
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_THAT(r.err, testing::EndsWith(c.tail)) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
  // What a formatted read takes as a whole integer still runs.
  Copy cp("dimer");
  // The explicit plus sign is accepted, and the value is echoed as 10.
  std::ofstream(cp.dir / "data" / "param") << "0.5 1e10 0 0 60 +10\n";
  auto r = cp.run("--frames 1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("(Gstep)10\n"));
}

TEST(Batch, GraphicsParametersKeepTheirOwnRule) {
  // A negative sphere radius becomes 0.5; a value that cannot be read stays 0.
  Copy c("dimer");
  // Reading ends at xyz, so the stress, the view point and Gstep all stay 0. That Gstep is then
  // what gets the file refused.
  std::ofstream(c.dir / "data" / "param") << "-1 xyz\n";
  auto r = c.run();
  EXPECT_THAT(r.err, HasSubstr("(std.sphere) 5.00000e-01\n(std.stress) 0.00000e+00\n"
                               "(View point)0.000000 0.000000 0.000000\n(Gstep)0\n"
                               "data/param : Gstep 0 is outside 1..50.\n"));
}

TEST(Batch, RefusedModelInputStopsBeforeTheRun) {
  Copy c("dimer");
  // The second atom carries species code 5. SUBROUTINE INPUT is printed but SUBROUTINE INTER is
  // not, so the refusal falls between the two.
  std::ofstream(c.dir / "data" / "fort1") << "1 1 0 0 0\n2 5 0.1 0 0\n0 0 0\n0 0 0\n";
  auto r = c.run();
  EXPECT_EQ(r.status, 255);
  EXPECT_THAT(r.err, testing::EndsWith("\ndata/fort1 : atom 2: species code 5 is not 1, 2 or 4.\n"));
  EXPECT_EQ(r.out, "SUBROUTINE PARAME\nSUBROUTINE INPUT\n");
}

// The outputs are opened before the model is read, so that a path that cannot
// be written is refused first; a refused model must not leave them behind.
TEST(Batch, RefusedModelLeavesNoOutputFiles) {
  Copy c("dimer");
  // -1e308 is still a finite double, so the refusal has to come from the distance check and not
  // from a test for finite numbers.
  std::ofstream(c.dir / "data" / "fort1") << "1 1 -1e308 0 0\n2 1 0.1315 0 0\n0 0 0\n0 0 0\n";
  auto r = c.run("--xyz run.xyz --log run.csv");
  EXPECT_EQ(r.status, 255);
  EXPECT_THAT(r.err, HasSubstr("data/fort1 : atom 1: x -1e+308 lies more than"));
  EXPECT_FALSE(std::filesystem::exists(c.dir / "run.xyz"));
  EXPECT_FALSE(std::filesystem::exists(c.dir / "run.csv"));
}

// A wrong command line gives status 2 and an empty stdout. The ports 1023 and 65536 lie just
// outside the accepted range on either side.
TEST(Batch, Options) {
  Copy c("dimer");
  auto help = c.run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("--frames N"));
  struct Case {
    const char* args;
    const char* message;
  } bad[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"--frames", "option '--frames' needs a value"},
      {"--frames ten", "'ten' is not a frame count"},
      {"extra", "unexpected argument 'extra'"},
      {"--export-lammps out --imd 1023", "'1023' is not a port of 1024 .. 65535"},
      {"--export-lammps out --imd 65536", "'65536' is not a port of 1024 .. 65535"},
      {"--imd 5678", "--imd needs --export-lammps"},
  };
  for (const Case& b : bad) {
    auto r = c.run(b.args);
    EXPECT_EQ(r.status, 2) << b.args;
    EXPECT_THAT(r.err, HasSubstr(b.message)) << b.args;
    EXPECT_EQ(r.out, "") << b.args;
  }
  // The option itself is well formed here, so the missing directory gives 255 and not 2.
  auto r = c.run("--dir /nonexistent/model");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "/nonexistent/model : no such directory.\n");
  // Raw bytes of an argument come back escaped, and a long one cut.
  r = c.run("--dir \"$(printf '\\033]0;x\\007')\"");
  // The shell's printf turns octal 033 and 007 into the bytes 0x1b and 0x07, which must come back
  // as visible text so that a terminal does not act on them.
  EXPECT_EQ(r.err, "\\x1b]0;x\\x07 : no such directory.\n");
  // The argument has 307 characters; the message keeps the first 48, "--bogus" and 41 letters, and
  // then adds the dots.
  r = c.run("--bogus" + std::string(300, 'a'));
  EXPECT_THAT(r.err, HasSubstr("unknown option '--bogus" + std::string(41, 'a') + "...'\n"));
}

// Every write to /dev/full fails as on a full disk. A lost stdout can still be reported on stderr,
// but a lost stderr shows only in the exit status.
TEST(Batch, LostOutputIsAFailure) {
  Copy c("dimer");
  struct Case {
    const char* redirect;
    int status;
    const char* err; // "" when stderr itself is lost
  } cases[] = {
      {">/dev/full", 255, "standard output : write error.\n"},
      {"2>/dev/full", 255, ""},
      {"--help >/dev/full", 255, "standard output : write error.\n"},
  };
  // exec replaces the inner shell with the runner, so the status is the runner's own.
  for (const Case& k : cases) {
    // The inner redirection replaces the file that run_in gives the stream.
    auto r =
        run_in(c.dir.string(), "sh -c 'exec " + std::string(ZC_BATCH) + " " + k.redirect + "'");
    EXPECT_EQ(r.status, k.status) << k.redirect;
    if (*k.err) {
      EXPECT_THAT(r.err, testing::EndsWith(k.err)) << k.redirect;
    }
  }
}

TEST(Batch, TargetsThatWouldOverflowAreRefusedBeforeTheRun) {
  // A fixed target of 1e308 K over a model near rest once overflowed the
  // thermostat's factor in the first frame step; now the model is refused.
  Copy c("dimer");
  // Two atoms with a fixed target temperature of 1e308, which is finite and so has to be caught by
  // the upper limit on Temp.
  std::ofstream(c.dir / "data" / "fort3")
      << "2 Nmole\n1.0e-9 1.0e-9 1.0e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2.0e-16 Dt\n"
         "30 1 50 Nstep,Nse,Nsg\n1 Iprob\n1e308 0 Temp,Dtemp\n";
  std::ofstream(c.dir / "data" / "fort1") << "1 1 0 0 0\n2 1 0.1315 0 0\n1 0 0\n-1 0 0\n";
  auto r = c.run("--log run.csv");
  EXPECT_EQ(r.status, 255);
  EXPECT_THAT(r.err, testing::EndsWith("\ndata/fort3 : Temp 1e+308 is above 1e+06 K.\n"));
  EXPECT_EQ(r.out, "SUBROUTINE PARAME\nSUBROUTINE INPUT\n");
  // No figure on stderr may have turned into a non-number before the refusal.
  for (const char* bad : {"nan", "inf", "NaN", "Inf"})
    EXPECT_EQ(r.err.find(bad), std::string::npos) << bad;
}

TEST(Batch, LogAndTrajectoryFiles) {
  // 101 frame steps end just past the trajectory frame at step 100, so the log and the trajectory
  // end at different steps.
  Copy c("c60-spin");
  auto r = c.run("--frames 101 --log run.csv --xyz run.xyz");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string log = slurp(c.dir / "run.csv");
  auto rows = lines_starting(log, "");
  // 1 + 1 + 101 makes 103 rows, the last of them for step 101.
  ASSERT_EQ(rows.size(), 1u + 1u + 101u); // header, start-up, one per frame step
  EXPECT_EQ(rows[0], "step,time_s,Tcur_K,Ep_eV,Ek_eV,Etot_eV");
  EXPECT_EQ(rows[1].substr(0, 2), "0,");
  EXPECT_EQ(rows.back().substr(0, 4), "101,");
  // Frames after start-up and at frame steps 50 and 100.
  const std::string xyz = slurp(c.dir / "run.xyz");
  auto heads = lines_starting(xyz, "Lattice=");
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_THAT(heads[1], HasSubstr(" step=50 "));
  EXPECT_THAT(heads[2], HasSubstr(" step=100 "));
  EXPECT_THAT(heads[0], HasSubstr("pbc=\"F F F\""));
}

TEST(Batch, UnwritableOutputIsRefused) {
  Copy c("dimer");
  auto r = c.run("--log /nonexistent/dir/run.csv");
  EXPECT_EQ(r.status, 255);
  // The refusal is the first text on stderr, ahead of the path lines, so the log is opened before
  // the runner reports on its inputs.
  EXPECT_THAT(r.err, testing::StartsWith("/nonexistent/dir/run.csv : cannot be written"));
}
