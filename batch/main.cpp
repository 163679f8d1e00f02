// Headless runner: the viewer's start-up and frame loop without the window,
// as if the calculation were started before the first frame.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core.h"
#include "finite.h"
#include "glparam.h"
#include "lammps_export.h"
#include "lammps_runfile.h"
#include "printable.h"
#include "trajectory.h"

namespace {

const char* kProg = "zarncarbon-batch";

void usage(std::FILE* f) {
  std::fprintf(f,
               "Usage: %s [OPTION]...\n"
               "Run the model in ./data without a window, as the viewer does once the\n"
               "calculation is started, and print the same lines.\n"
               "\n"
               "  --dir DIR      run in DIR (which holds data/) instead of here\n"
               "  --frames N     stop after N frames, without the end report\n"
               "  --xyz FILE     write the trajectory as extended XYZ: after start-up and\n"
               "                 every Nsg frame steps\n"
               "  --log FILE     write a CSV of step, time, temperature and energies:\n"
               "                 after start-up and after every frame step\n"
               "  --export-lammps DIR\n"
               "                 write DIR/data.lmp and DIR/in.lmp, a LAMMPS run of the model\n"
               "                 after start-up with the KIM model %s, and\n"
               "                 DIR/zarncarbon-step0.dump, this program's step-0 results;\n"
               "                 then exit\n"
               "  --replicate NX NY NZ\n"
               "                 with --export-lammps: tile the model NX x NY x NZ times\n"
               "                 (more than once only along periodic axes); every tile but\n"
               "                 the first gets its own thermal velocities\n"
               "  --same-velocities\n"
               "                 with --replicate: every tile gets the model's velocities\n"
               "  --seed N       with --replicate: seed of the tiles' velocities (default 1)\n"
               "  --lammps-script FILE\n"
               "                 print the LAMMPS input script of the run FILE describes\n"
               "                 (what tools/exportlammps.py writes), and exit\n"
               "  --help         show this help and exit\n"
               "  --version      show the version and exit\n",
               kProg, zc::kKimModelName);
}

// fmt must hold exactly one %s, which receives arg in printable form. Usage errors exit with
// status 2, apart from the -1 (seen as 255) of a run that fails.
[[noreturn]] void bad_usage(const char* fmt, const char* arg) {
  std::fprintf(stderr, "%s: ", kProg);
  std::fprintf(stderr, fmt, zc::printable(arg).c_str());
  std::fprintf(stderr, "\nTry '%s --help'.\n", kProg);
  std::exit(2);
}

// f stays null when the option was not given, and the writers and closers test for that. path is
// the name as typed, used in messages.
struct Output {
  std::FILE* f = nullptr;
  std::string path;
  std::string where; // absolute: the run changes directory after opening
};

Output xyz, logf;
// Set once the first frame is recorded: a model refused before that leaves
// no empty output files behind.
bool recorded = false;

void remove_unused_outputs() {
  if (recorded) return;
  for (Output* o : {&xyz, &logf}) {
    // Skips a file that was not asked for or has already been closed.
    if (!o->f) continue;
    std::fclose(o->f);
    o->f = nullptr;
    std::remove(o->where.c_str());
  }
}

// The reason is the failed write's own (errno is still its value here).
[[noreturn]] void write_error(const Output& o) {
  // Saved first, because the prints below may change errno. A value of 0 means the failure gave no
  // reason, and the message then leaves it out.
  const int e = errno;
  if (e != 0)
    std::fprintf(stderr, "%s : write error (%s).\n", zc::printable(o.path).c_str(),
                 std::strerror(e));
  else
    std::fprintf(stderr, "%s : write error.\n", zc::printable(o.path).c_str());
  std::exit(-1);
}

void check(const Output& o, bool ok) {
  if (!ok) write_error(o);
}

void close_outputs() {
  for (Output* o : {&xyz, &logf}) {
    // Cleared for each file so that a failing fclose without a reason of its own does not report a
    // stale one.
    errno = 0;
    if (o->f && std::fclose(o->f) != 0) write_error(*o);
    o->f = nullptr;
  }
}

// A run whose lines were lost (a full disk, a closed pipe) has not succeeded.
int streams_status(int status) {
  // Flushing brings out errors still hidden in the buffer, and ferror catches those of earlier
  // prints. A status that is already a failure is kept.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "standard output : write error.\n");
    status = -1;
  }
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) status = -1;
  return status;
}

// The ordinary way out once outputs may be open: the files are closed first, so that an error on
// closing them is still reported and sets the exit status.
[[noreturn]] void finish(int status = 0) {
  close_outputs();
  std::exit(streams_status(status));
}

void open_output(Output& o, const char* path) {
  o.path = path;
  std::error_code ec;
  // Resolved while the starting directory is still current. If that fails, the name as typed
  // stands in.
  o.where = std::filesystem::absolute(path, ec).string();
  if (ec) o.where = path;
  o.f = std::fopen(path, "w");
  if (!o.f) {
    std::fprintf(stderr, "%s : cannot be written (%s).\n", zc::printable(path).c_str(),
                 std::strerror(errno));
    std::exit(-1);
  }
}

// The numbers are lost for good: stop before anything prints or records them.
void guard(int frame) {
  if (zc::finite_energies()) return;
  std::fprintf(stderr, "(Energy or temperature not finite at frame step %d: the run stops.)\n",
               frame);
  finish(-1);
}

// The log gets a row on each call, the trajectory a frame only when the caller says one is due.
// Call it after guard(), which ends the run before non-finite energies are written.
void record(int frame, bool trajectory) {
  if (logf.f) check(logf, zc::write_log_row(logf.f, frame));
  if (xyz.f && trajectory) check(xyz, zc::write_xyz_frame(xyz.f, frame));
}

// Prints the script of the run the file describes, for tools/exportlammps.py.
[[noreturn]] void lammps_script(const char* path) {
  const std::string shown = zc::printable(path);
  // Does not come back, since finish() exits; the code after each call relies on this, for
  // instance on f not being null.
  auto refuse = [&](const std::string& what) {
    std::fprintf(stderr, "%s : %s\n", shown.c_str(), what.c_str());
    finish(-1);
  };
  std::FILE* f = std::fopen(path, "rb");
  if (!f) refuse(std::string("cannot be read (") + std::strerror(errno) + ").");
  struct stat st;
  // Asks about the open descriptor instead of the path, so the file tested is the one then read. A
  // pipe or device is refused, as its size says nothing about its content.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) refuse("not a regular file.");
  if (static_cast<unsigned long long>(st.st_size) > zc::kRunFileMax)
    refuse("larger than " + std::to_string(zc::kRunFileMax) + " bytes.");
  // One byte more than the limit: a file that grew after the size test fills it, and n then
  // exceeds kRunFileMax. A file of exactly the limit still passes.
  std::string text(zc::kRunFileMax + 1, '\0');
  const std::size_t n = std::fread(text.data(), 1, text.size(), f);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) refuse("cannot be read.");
  if (n > zc::kRunFileMax) refuse("larger than " + std::to_string(zc::kRunFileMax) + " bytes.");
  text.resize(n);
  zc::LammpsRun run;
  std::string why;
  if (!zc::read_lammps_run(text, run, why)) refuse(why);
  zc::Sink out(stdout);
  zc::write_input_script(out, run);
  // Output sits in the sink and the stream until flushed, so only this result tells whether the
  // script was written whole.
  if (!out.flush()) {
    std::fprintf(stderr, "standard output : write error.\n");
    finish(-1);
  }
  finish();
}

// Numbers the export cannot take are refused like any other bad option.
std::uint64_t seed_value(const char* v) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(v, &end, 10);
  // strtoull takes a minus sign and wraps, turning -1 into the largest 64-bit number without an
  // error, hence the test of the first character. end == v catches a value without digits.
  if (end == v || *end != '\0' || errno == ERANGE || v[0] == '-')
    bad_usage("'%s' is not a seed", v);
  return n;
}

} // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // A closed pipe and a file-size limit become write errors, reported as such
  // (status 255), instead of killing the runner before it can say so.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // Negative means no limit. 0 is a valid count: the start-up state is recorded and no frame step
  // runs.
  long frames = -1;
  const char* dir = nullptr;
  const char* xyzpath = nullptr;
  const char* logpath = nullptr;
  const char* exportdir = nullptr;
  const char* scriptfile = nullptr;
  int rep[3] = {1, 1, 1};
  bool replicate = false, seeded = false;
  zc::TileVelocities tiles;
  for (int a = 1; a < argc; ++a) {
    const char* opt = argv[a];
    // Advances a past the value it returns, so the loop goes on with the next option. Each call
    // takes one argument; --replicate calls it three times.
    auto value = [&](const char* name) -> const char* {
      if (a + 1 >= argc) bad_usage("option '%s' needs a value", name);
      return argv[++a];
    };
    if (!std::strcmp(opt, "--help")) {
      usage(stdout);
      return streams_status(0);
    } else if (!std::strcmp(opt, "--version")) {
      std::printf("%s %s\n", kProg, ZC_VERSION);
      return streams_status(0);
    } else if (!std::strcmp(opt, "--frames")) {
      const char* v = value(opt);
      char* end = nullptr;
      errno = 0;
      frames = std::strtol(v, &end, 10);
      if (end == v || *end != '\0' || errno == ERANGE || frames < 0)
        bad_usage("'%s' is not a frame count", v);
    } else if (!std::strcmp(opt, "--xyz")) {
      xyzpath = value(opt);
    } else if (!std::strcmp(opt, "--log")) {
      logpath = value(opt);
    } else if (!std::strcmp(opt, "--export-lammps")) {
      exportdir = value(opt);
    } else if (!std::strcmp(opt, "--replicate")) {
      for (int& r : rep) {
        const char* v = value(opt);
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(v, &end, 10);
        // The upper bound is tested while n is still a long, which can be wider than the int it is
        // then cast to.
        if (end == v || *end != '\0' || errno == ERANGE || n < 1 || n > INT_MAX)
          bad_usage("'%s' is not a replication count", v);
        r = static_cast<int>(n);
      }
      replicate = true;
    } else if (!std::strcmp(opt, "--same-velocities")) {
      tiles.same = true;
    } else if (!std::strcmp(opt, "--seed")) {
      tiles.seed = seed_value(value(opt));
      seeded = true;
    } else if (!std::strcmp(opt, "--lammps-script")) {
      scriptfile = value(opt);
    } else if (!std::strcmp(opt, "--dir")) {
      dir = value(opt);
    } else if (opt[0] == '-') {
      bad_usage("unknown option '%s'", opt);
    } else {
      bad_usage("unexpected argument '%s'", opt);
    }
  }
  // Options that depend on each other are checked after the loop, so their order on the command
  // line does not matter.
  if (replicate && !exportdir) bad_usage("%s needs --export-lammps", "--replicate");
  if ((tiles.same || seeded) && !replicate)
    bad_usage("%s needs --replicate", tiles.same ? "--same-velocities" : "--seed");
  if (tiles.same && seeded) bad_usage("%s draws no velocities", "--same-velocities");
  if (scriptfile) {
    // Three arguments are the program, the option and its file, so a larger count means something
    // else was given too. The call below does not return.
    if (argc != 3) bad_usage("%s takes no other option", "--lammps-script");
    lammps_script(scriptfile);
  }
  // The export directory is named from where the program was started.
  std::string exportpath;
  if (exportdir) {
    std::error_code ec;
    exportpath = std::filesystem::absolute(exportdir, ec).string();
    if (ec || !*exportdir) bad_usage("cannot resolve the export directory '%s'", exportdir);
  }
  // Line-buffered, so that the two streams interleave as they are written
  // (Windows has no line buffering: unbuffered there).
#ifdef _WIN32
  std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
#endif

  // Opened before the change of directory, so relative names refer to where the program was
  // started, even with --dir.
  if (xyzpath) open_output(xyz, xyzpath);
  if (logpath) open_output(logf, logpath);
  std::atexit(remove_unused_outputs);
  if (logf.f) check(logf, zc::write_log_header(logf.f));
  if (dir && chdir(dir) != 0) {
    std::fprintf(stderr, "%s : no such directory.\n", zc::printable(dir).c_str());
    return -1;
  }

  zc::State& s = zc::sim;
  zc::setpaths();
  double eyex = 0, eyey = 0, eyez = 0;
  zc::glparam(eyex, eyey, eyez);
  // Frame step 0 stands for the state after start-up; the loop below counts from 1.
  s.Ns = 0;
  zc::cmd0();
  zc::cmd1();
  // Tested before the state is recorded or exported, so a start-up that ends in non-finite
  // energies goes no further.
  guard(0);
  record(0, true);
  recorded = true;
  if (exportdir) {
    std::string why;
    // Puts the start-up lines out before a refusal can appear on the other stream.
    std::fflush(stdout);
    if (!zc::export_lammps(exportpath, rep, tiles, why)) {
      // The reasons from export_lammps() are worded to follow the directory's name, as in "DIR :
      // is not a directory."
      std::fprintf(stderr, "%s : %s\n", zc::printable(exportdir).c_str(), why.c_str());
      finish(-1);
    }
    std::printf("LAMMPS run written to %s (data.lmp, in.lmp, zarncarbon-step0.dump)\n",
                zc::printable(exportdir).c_str());
    finish();
  }

  s.Ns = 1;
  for (long frame = 0;; ++frame) {
    // Comes before the test for the end of the run: with --frames equal to Nstep the program stops
    // here and prints no end report.
    if (frames >= 0 && frame >= frames) finish();
    // Nstep is the last frame step carried out. With Nstep 3 the loop runs Ns 1, 2 and 3, and the
    // pass with Ns 4 prints the end report.
    if (s.Ns > s.Nstep) {
      zc::cmd5();
      finish();
    }
    // The first frame step has a command of its own. It is the one the exported script counts as 4
    // steps, where later ones are Gstep steps.
    if (s.Ns >= 2)
      zc::cmd3();
    else
      zc::cmd2();
    guard(s.Ns);
    // Lines that can no longer reach their stream end the run at once.
    if (std::ferror(stdout) || std::ferror(stderr)) finish(-1);
    // With Nsg 5 the trajectory gets frames at 5, 10 and so on, after the one written at start-up;
    // the log gets a row for each step. Ns must still be the step just computed, so it is raised
    // only afterwards.
    record(s.Ns, s.Ns % s.Nsg == 0);
    s.Ns += 1;
  }
}
