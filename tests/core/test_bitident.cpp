// Bit-identity record: a digest of the whole simulation state after every
// frame step of long runs on a table of models, compared with the digests
// stored in bitident-hashes.txt. A change to the core that alters any number
// (position, velocity, force, history, energy, stress or its average, bond or
// candidate list) shows up here at the first checkpoint after it. Results
// changed on purpose are re-recorded with update-hashes.sh, naming the models
// and the reason in the commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "crmath.h"
#include "digests.h"
#include "kernels.h"

using namespace zctest;

// Test names show the model, not the bytes of the record.
namespace zctest::record {
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
} // namespace zctest::record

namespace {

#ifdef ZC_BITID_SHORT
// The sanitizer build checks the first checkpoint only.
constexpr int kFrames = 100;
#else
constexpr int kFrames = 1000;
#endif

// ZC_KERNELS=baseline runs the record on the baseline build of the block
// kernels, as a processor without AVX2 and FMA would.
const bool kBaselineAsked = [] {
  const char* k = std::getenv("ZC_KERNELS");
  return k && std::strcmp(k, "baseline") == 0 && zc::usekernelbuild(zc::Build::baseline);
}();

using record::Case;
using record::kCases;
using record::kEvery;

std::vector<std::uint64_t> run(const Case& c, int frames = kFrames) {
  return record::digests(c, frames, ZC_SOURCE_DIR);
}

const char* kStore = ZC_SOURCE_DIR "/tests/core/bitident-hashes.txt";

// name -> checkpoints, from the stored file.
std::map<std::string, std::vector<std::uint64_t>> stored() {
  std::map<std::string, std::vector<std::uint64_t>> m;
  std::ifstream in(kStore);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string name, hex;
    int frame;
    ls >> name >> frame >> hex;
    m[name].push_back(std::strtoull(hex.c_str(), nullptr, 16));
  }
  return m;
}

class BitIdentity : public testing::TestWithParam<Case> {};

TEST_P(BitIdentity, StateAfterEveryFrameMatchesRecord) {
  const Case& c = GetParam();
  const std::vector<std::uint64_t> got = run(c);
  if (const char* out = std::getenv("ZC_RECORD_HASHES")) {
    // update-hashes.sh collects these lines into the store.
    std::ofstream f(std::string(out) + "/" + c.name);
    f << record::lines(c, got);
    GTEST_SKIP() << "recorded";
  }
  const auto all = stored();
  const auto it = all.find(c.name);
  ASSERT_NE(it, all.end()) << "no record for " << c.name << " in " << kStore;
  const std::vector<std::uint64_t>& want = it->second;
  ASSERT_GE(want.size(), got.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], want[i]) << c.name << ": the state first differs after frame "
                               << (i == 0 ? 0 : (i - 1) * kEvery) << ", by frame " << i * kEvery;
}

INSTANTIATE_TEST_SUITE_P(Models, BitIdentity, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// Every elementary function through its slow path (crmath.h): the same
// state after each of the first frame steps, on models that reach every
// kind of call (the bond cutoff, copper, both carbon bodies).
TEST(BitIdentitySlowPath, FirstFrameStepsUnchanged) {
  for (const Case& c : kCases) {
    const std::string name = c.name;
    if (name != "example_carbon_on_copper" && name != "c60_impact" && name != "hot_copper_graphene") continue;
    const std::vector<std::uint64_t> fast = run(c, 3);
    zc::crdetail::slowonly = true;
    const std::vector<std::uint64_t> slow = run(c, 3);
    zc::crdetail::slowonly = false;
    EXPECT_EQ(fast, slow) << name;
  }
}

} // namespace
