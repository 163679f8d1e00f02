// The client against Debian's LAMMPS (`fix imd`, protocol version 2): one
// carbon atom alone, a constant 1 eV/A sent at transfer rate 2. The engine
// applies it on odd steps only, so the velocity grows by (1 - 1/trate) of
// what F = m a gives: dt/2 F/m a step instead of dt F/m. The engine listens
// on every interface, so it runs in a network of its own with loopback only
// (skipped where none can be made, or lmp lacks fix imd).
#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "imdclient.h"
#include "peer.h"

namespace zc {
namespace {

// This process into a network namespace with only its loopback, up.
bool own_network() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  ifreq r{};
  std::strncpy(r.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(s, SIOCGIFFLAGS, &r) == 0;
  r.ifr_flags |= IFF_UP;
  up = up && ioctl(s, SIOCSIFFLAGS, &r) == 0;
  close(s);
  return up;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Nothing else listens in a network of one's own.
constexpr const char* kPort = "5678";
// Metal units: a force of 1 eV/A on mass 1 g/mol gives 1/1.0364269e-4 A/ps^2.
constexpr double kFtm2v = 1.0 / 1.0364269e-4;
constexpr double kMass = 12.011, kDt = 0.001, kForce = 1.0;

const char* const kInput = R"(units metal
atom_style atomic
atom_modify map array
boundary p p p
region box block 0 20 0 20 0 20
create_box 1 box
create_atoms 1 single 10 10 10
mass 1 12.011
pair_style zero 5.0
pair_coeff * *
velocity all set 0 0 0
timestep 0.001
fix 1 all nve
fix 2 all imd 5678 trate 2
variable vx equal vx[1]
thermo 1
thermo_style custom step v_vx
thermo_modify format float %.17g norm no
fix 3 all halt 1 v_vx > 100 error continue
run 1000000
)";

TEST(ImdLammps, AConstantForceActsOnOddStepsAtTrate2) {
  if (!zctest::on_path("lmp")) GTEST_SKIP() << "lmp is not on PATH";
  char dir[] = "/tmp/zcimd-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string d = dir;
  struct Remove {
    std::string d;
    ~Remove() { std::filesystem::remove_all(d); }
  } remove{d};
  std::string why;
  zctest::run_peer({"lmp", "-h"}, d, d + "/help.txt", why, 120);
  if (slurp(d + "/help.txt").find(" imd ") == std::string::npos) GTEST_SKIP() << "lmp has no fix imd";
  if (!own_network()) GTEST_SKIP() << "no network namespace of its own here";
  std::ofstream(d + "/in.imd") << kInput;

  int status = -2;
  std::thread engine([&] {
    status = zctest::run_peer({"lmp", "-in", "in.imd", "-log", "none", "-echo", "none"}, d,
                              d + "/out.txt", why, 120);
  });
  ImdClient client;
  // The engine listens once it has read its input.
  bool opened = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(opened = client.open("127.0.0.1", kPort, 1)) && std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
  const int index[] = {0};
  const float force[] = {static_cast<float>(kForce), 0, 0};
  const bool sent = opened && client.send_forces(index, force, 1);
  // Without the force the run ends at the engine's time limit.
  engine.join();
  ASSERT_TRUE(opened) << client.error();
  ASSERT_TRUE(sent) << client.error();
  EXPECT_EQ(client.session().version, 2);
  ASSERT_EQ(status, 0) << why << slurp(d + "/out.txt");
  // The engine's frames reached the client: the atom, still on its line.
  EXPECT_GT(client.frames(), 0) << client.error();
  ImdFrame f;
  ASSERT_TRUE(client.latest(f));
  ASSERT_EQ(f.x.size(), 3u);
  EXPECT_EQ(f.x[1], 10.0f);
  EXPECT_EQ(f.x[2], 10.0f);
  client.close();

  // Step and vx from LAMMPS's own thermo lines.
  std::vector<long> steps;
  std::vector<double> vx;
  std::istringstream out(slurp(d + "/out.txt"));
  std::string line;
  bool table = false;
  while (std::getline(out, line)) {
    if (line.rfind("   Step", 0) == 0 || line.rfind("Step", 0) == 0) {
      table = true;
      continue;
    }
    long s;
    double v;
    if (table && std::sscanf(line.c_str(), "%ld %lf", &s, &v) == 2) {
      steps.push_back(s);
      vx.push_back(v);
    } else {
      table = false;
    }
  }
  ASSERT_GT(steps.size(), 100u) << slurp(d + "/out.txt");
  std::size_t first = 0;
  while (first < vx.size() && vx[first] == 0) ++first;
  ASSERT_LT(first + 100, vx.size()) << "the force acted on fewer than 100 steps";
  const long n0 = steps[first];
  EXPECT_EQ(n0 % 2, 1) << "the first kick is on an odd step";
  // Half a kick of dt/2 F/m at the end of each odd step and the start of the
  // next: dt/2 F/m a step on average, (1 - 1/2) of the full force's dt F/m.
  const double per_step = 0.5 * kDt * kFtm2v * kForce / kMass;
  const double full = kDt * kFtm2v * kForce / kMass;
  for (std::size_t k = first; k < vx.size(); ++k) {
    const double want = static_cast<double>(steps[k] - n0 + 1) * per_step;
    ASSERT_NEAR(vx[k], want, 1e-12 * want) << "step " << steps[k];
  }
  const double mean = (vx.back() - vx[first]) / static_cast<double>(steps.back() - n0);
  EXPECT_NEAR(mean / full, 1.0 - 1.0 / 2, 1e-9);
}

} // namespace
} // namespace zc
