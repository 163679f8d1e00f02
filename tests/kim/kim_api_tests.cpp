// The model through the KIM API: what it refuses, and computations on
// separate compute-arguments objects at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <latch>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "kimsim.h"

namespace {

using zc::kimtest::Atom;
using zc::kimtest::Model;
using zc::kimtest::Results;
using zc::kimtest::Sim;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Brenner 1990, parameter set I (carbon), and the carbon Lennard-Jones term,
// as published: the independent source of the expected energies.
constexpr double kDe = 6.325, kS = 1.29, kBeta = 1.5, kRe = 1.315; // eV, -, 1/A, A
constexpr double kSigma = 3.414776173, kEpsK = 27.8121994;          // A, K
constexpr double kBoltzEv = 8.617333262e-5;                         // eV/K

// A carbon pair of one body inside the inner cutoff, with no third atom.
double dimer(double r) {
  // At r = kRe both exponentials are 1, so the result is De/(S-1) - De*S/(S-1) = -De, or -6.325
  // eV. The first row of kCases expects exactly this.
  const double vr = kDe / (kS - 1.0) * std::exp(-std::sqrt(2.0 * kS) * kBeta * (r - kRe));
  const double va = kDe * kS / (kS - 1.0) * std::exp(-std::sqrt(2.0 / kS) * kBeta * (r - kRe));
  return vr - va;
}

double lj(double r) {
  // At 4 A, s6 is about 0.387 and s6*s6 about 0.150. With a well depth of about 0.0024 eV the pair
  // energy comes to about -0.0023 eV.
  const double s6 = std::pow(kSigma / r, 6);
  return 4.0 * kEpsK * kBoltzEv * (s6 * s6 - s6);
}

// The KIM log, kim.log, is written in the working directory: each test
// process keeps its own.
class PrivateDirectory : public ::testing::Environment {
public:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/zc-kim-api-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the log goes first and the process steps out to
    // the root before the directory is deleted.
    std::remove("kim.log");
    if (chdir("/") == 0) rmdir(dir_.c_str());
  }

private:
  std::string dir_;
};
// The initializer runs before main, which registers the environment ahead of the first test.
// googletest owns the object from then on, so it must not be deleted here.
const auto* const kPrivate = ::testing::AddGlobalTestEnvironment(new PrivateDirectory);

// Returns what the log gained after byte offset from, normally a value logsize gave earlier. A log
// that does not exist, or has not grown, gives an empty string.
std::string logsince(std::streamoff from) {
  std::ifstream f("kim.log");
  f.seekg(from);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Opening at the end makes the read position the file's size. A log not yet created counts as 0,
// so a later logsince reads it from its start.
std::streamoff logsize() {
  std::ifstream f("kim.log", std::ios::ate);
  return f ? static_cast<std::streamoff>(f.tellg()) : 0;
}

bool allfinite(const Results& r) {
  bool ok = std::isfinite(r.energy);
  for (double v : r.virial) ok = ok && std::isfinite(v);
  for (const auto* vec : {&r.forces, &r.particleEnergy, &r.particleVirial})
    for (double v : *vec) ok = ok && std::isfinite(v);
  return ok;
}

// These are positions in Model::codes, not KIM species codes, and must keep the order C, user01,
// Cu used there. Sim passes a value outside 0..2 on unchanged, which is how the row with species 7
// reaches the model.
enum { C = 0, U = 1, Cu = 2 };

struct Case {
  const char* name;
  std::vector<Atom> atoms;
  const char* refusal; // a piece of the logged line; null: computed
  double energy;       // expected when computed (eV), NaN: not checked
  // Scaled by the expected energy, so a row that expects 0 demands exactly 0.
  double tol;          // relative
  bool badlist = false;
};

// A fifth number in an atom is its contributing flag, 1 when left out. At 1e200 A the squared
// distance overflows to infinity, so neither atom enters the other's lists and the energy is 0. At
// 1e-30 A the atoms are distinct, but (sigma/r)^12 is about 1e366, beyond the range of a double.
const Case kCases[] = {
    {"dimer at the bond length", {{C, 0, 0, 0}, {C, kRe, 0, 0}}, nullptr, -kDe, 1e-13},
    {"dimer almost on top of itself", {{C, 0, 0, 0}, {C, 1e-3, 0, 0}}, nullptr, dimer(1e-3), 1e-12},
    {"the two bodies at 4 A", {{C, 0, 0, 0}, {U, 0, 4.0, 0}}, nullptr, lj(4.0), 1e-4},
    {"far apart at 1e200 A", {{C, -1e200, 0, 0}, {Cu, 1e200, 0, 0}}, nullptr, 0.0, 0.0},
    {"no particles", {}, nullptr, 0.0, 0.0},
    {"coincident carbon pair", {{C, 0.5, 0.5, 0.5}, {C, 0.5, 0.5, 0.5}}, "coincide", kNaN, 0},
    {"coincident pair with a third atom",
     {{C, 0, 0, 0}, {C, 0, 0, 0}, {C, 1.4, 0, 0}}, "coincide", kNaN, 0},
    {"carbon on copper", {{C, 1, 2, 3}, {Cu, 1, 2, 3}}, "coincide", kNaN, 0},
    {"copper on copper", {{Cu, 1, 2, 3}, {Cu, 1, 2, 3}}, "coincide", kNaN, 0},
    {"the two carbon bodies", {{C, 1, 2, 3}, {U, 1, 2, 3}}, "coincide", kNaN, 0},
    {"coincident non-contributing pair bonded to one owner",
     {{C, 0, 0, 0}, {C, 1.4, 0, 0, 0}, {C, 1.4, 0, 0, 0}}, "coincide", kNaN, 0},
    {"not-a-number coordinate", {{C, 0, 0, 0}, {C, kNaN, 0, 0}}, "are not finite", kNaN, 0},
    {"infinite coordinate", {{C, 0, 0, 0}, {Cu, 0, -kInf, 0}}, "are not finite", kNaN, 0},
    {"carbon and copper 1e-30 A apart", {{C, 0, 0, 0}, {Cu, 1e-30, 0, 0}}, "not finite numbers",
     kNaN, 0},
    {"unknown species code", {{C, 0, 0, 0}, {7, 1.4, 0, 0}}, "unknown species", kNaN, 0},
    {"list names a particle that is not there", {{C, 0, 0, 0}, {C, 1.4, 0, 0}},
     "not one of this computation", kNaN, 0, true},
};

// googletest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Surface : public ::testing::TestWithParam<Case> {};

// Each row gets a Model and a Sim of its own, so rows run in one process share only the log. A
// refusal needs both a nonzero status and the expected piece of text, which tells the intended
// check from some other failure.
TEST_P(Surface, RefusesWhatItCannotComputeAndComputesTheRest) {
  const Case& c = GetParam();
  Model model;
  ASSERT_TRUE(model.error.empty()) << model.error;
  Sim run(model, c.atoms);
  ASSERT_TRUE(run.ready());
  // The index is past the end: with two atoms the valid ones are 0 and 1, and this adds 7 to list
  // 0 of particle 0.
  if (c.badlist) run.addneighbour(0, 0, static_cast<int>(c.atoms.size()) + 5);
  // Taken right before the computation, so that lines logged earlier, by another row or while
  // creating the model, cannot satisfy the search.
  const std::streamoff before = logsize();
  const int status = run.compute();
  if (c.refusal) {
    EXPECT_NE(status, 0) << "computed, energy " << run.results().energy;
    EXPECT_NE(logsince(before).find(c.refusal), std::string::npos)
        << "kim.log gained: " << logsince(before);
  } else {
    ASSERT_EQ(status, 0) << logsince(before);
    EXPECT_TRUE(allfinite(run.results()));
    const double e = run.results().energy;
    // The comparison has to admit equality, or a row with energy 0 and tolerance 0 could not pass.
    // A NaN energy fails it, since comparisons with NaN are false.
    EXPECT_LE(std::fabs(e - c.energy), c.tol * std::fabs(c.energy)) << e << " against " << c.energy;
  }
}

INSTANTIATE_TEST_SUITE_P(Kim, Surface, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // googletest allows only letters, digits and underscores in these names
                           // and wants them unique, so two rows must not differ in punctuation
                           // alone.
                           std::string s = info.param.name;
                           for (char& ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

// A rippled sheet of the first body, a flake of the second 3.4 A above it and
// copper 2.8 A below, a quarter of the particles not contributing: every term
// and both list kinds.
std::vector<Atom> layers(unsigned seed) {
  // The seed fixes the whole configuration: braced initializers are evaluated left to right, so
  // the draws always fall on the same coordinates.
  std::mt19937 rng(seed);
  std::normal_distribution<double> jitter(0.0, 0.05);
  std::vector<Atom> atoms;
  // A rectangular cell of four atoms, with neighbours 1.42 A apart: from (0, 0) to (1.23, 0.71),
  // for example, is sqrt(1.5129 + 0.5041) = 1.42.
  const double a = 2.46, h = 4.26;
  const double basis[4][2] = {{0.0, 0.0}, {1.23, 0.71}, {1.23, 2.13}, {0.0, 2.84}};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j)
      for (const auto& b : basis) {
        atoms.push_back({C, a * i + b[0] + jitter(rng), h * j + b[1] + jitter(rng), jitter(rng)});
        // Only the 4 x 2 inner cells get a flake atom, pushed right after the sheet atom below it,
        // so the indices of the two bodies alternate there.
        if (i > 0 && i < 5 && j > 0 && j < 3)
          atoms.push_back({U, a * i + b[0] + 0.3 + jitter(rng), h * j + b[1] + jitter(rng),
                           3.4 + jitter(rng)});
      }
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 6; ++j)
      atoms.push_back({Cu, 2.55 * i + 1.0 + jitter(rng), 2.55 * j + 1.0 + jitter(rng), -2.8});
  // Of 96 sheet, 32 flake and 30 copper atoms, 158 in all, this marks 40: 32 in the sheet and 8 in
  // the copper. The flake's atoms sit at odd indices, so all of them contribute.
  for (std::size_t k = 0; k < atoms.size(); k += 4) atoms[k].contributing = 0;
  return atoms;
}

// Compares bytes, not values: 0.0 and -0.0 count as different. Sizes are compared first, so memcmp
// stays inside both arrays.
bool sameBits(const Results& a, const Results& b) {
  auto eq = [](const std::vector<double>& u, const std::vector<double>& v) {
    return u.size() == v.size() && std::memcmp(u.data(), v.data(), u.size() * sizeof(double)) == 0;
  };
  return std::memcmp(&a.energy, &b.energy, sizeof a.energy) == 0 &&
         std::memcmp(a.virial, b.virial, sizeof a.virial) == 0 && eq(a.forces, b.forces) &&
         eq(a.particleEnergy, b.particleEnergy) && eq(a.particleVirial, b.particleVirial);
}

// The threads share one Model, while each has its own Sim and a configuration from its own seed.
// State leaking between computations would therefore show up as changed bits against the reference
// taken beforehand.
TEST(Threads, EightArgumentsObjectsAtOnceGiveTheSingleThreadResults) {
  constexpr int kThreads = 8, kRounds = 100;
  Model model;
  ASSERT_TRUE(model.error.empty()) << model.error;
  std::vector<std::unique_ptr<Sim>> runs;
  std::vector<Results> alone;
  for (int t = 0; t < kThreads; ++t) {
    runs.push_back(std::make_unique<Sim>(model, layers(100 + t)));
    ASSERT_TRUE(runs.back()->ready());
    ASSERT_EQ(runs.back()->compute(), 0);
    // results() refers to buffers that the next compute overwrites, so the reference values must
    // be copied here.
    alone.push_back(runs.back()->results());
    ASSERT_TRUE(allfinite(alone.back()));
  }
  // Each thread writes only its own element, so no lock is needed. A vector<bool> would not do, as
  // its neighbouring elements can share a byte.
  std::vector<int> failed(kThreads, 0), differ(kThreads, 0);
  std::latch start(kThreads);
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t)
    pool.emplace_back([&, t] {
      // Holds every thread until the last has started, so that the computations overlap.
      start.arrive_and_wait();
      for (int k = 0; k < kRounds; ++k) {
        failed[t] += runs[t]->compute() != 0;
        // Sim does not clear the output arrays between rounds, so a match also shows that the
        // model overwrites them and does not add to them.
        differ[t] += !sameBits(runs[t]->results(), alone[t]);
      }
    });
  for (auto& th : pool) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failed[t], 0) << "thread " << t;
    EXPECT_EQ(differ[t], 0) << "thread " << t << ": results differ from the single-thread run";
  }
}

// Forces without the virials take a path of their own: the same bits.
TEST(Forces, WithoutTheVirialsTheSameBits) {
  Model model;
  ASSERT_TRUE(model.error.empty()) << model.error;
  for (unsigned seed : {3u, 4u}) {
    const std::vector<Atom> atoms = layers(seed);
    Sim all(model, atoms), alone(model, atoms);
    ASSERT_TRUE(all.ready() && alone.ready());
    // Must come before compute: a null pointer tells the API that the argument is not present.
    ASSERT_TRUE(alone.novirials());
    ASSERT_EQ(all.compute(), 0);
    ASSERT_EQ(alone.compute(), 0);
    const Results &a = all.results(), &b = alone.results();
    EXPECT_EQ(std::memcmp(&a.energy, &b.energy, sizeof a.energy), 0);
    EXPECT_EQ(std::memcmp(a.forces.data(), b.forces.data(), a.forces.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(a.particleEnergy.data(), b.particleEnergy.data(),
                          a.particleEnergy.size() * sizeof(double)), 0);
    // Still the zeros the Sim constructor put there, as the model no longer has a pointer to this
    // array.
    EXPECT_TRUE(std::all_of(b.particleVirial.begin(), b.particleVirial.end(),
                            [](double v) { return v == 0.0; }));
  }
}

// Each list at most once a computation, in a configuration of more bonds than
// the model values at a time; every contributing particle's Lennard-Jones list
// and every contributing carbon's bond list exactly once.
TEST(Lists, EachFetchedAtMostOnceAComputation) {
  Model model;
  ASSERT_TRUE(model.error.empty()) << model.error;
  const std::vector<Atom> atoms = layers(7);
  Sim run(model, atoms);
  ASSERT_TRUE(run.ready());
  // Sim::compute resets the counts, so the second round shows that lists are asked for afresh and
  // not kept from the first.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(run.compute(), 0);
    for (int i = 0; i < static_cast<int>(atoms.size()); ++i) {
      const bool c = atoms[i].contributing != 0;
      const bool carbon = atoms[i].species != Cu;
      // List 0 holds the bonds and list 1 the Lennard-Jones neighbours. For copper and for
      // non-contributing particles, list 0 is held only to this upper bound.
      EXPECT_LE(run.fetches(0, i), 1) << "particle " << i;
      if (c && carbon) {
        EXPECT_EQ(run.fetches(0, i), 1) << "particle " << i;
      }
      EXPECT_EQ(run.fetches(1, i), c ? 1 : 0) << "particle " << i;
    }
  }
}

// The OpenKIM metadata travels inside the model's library: what a user of the
// installed model can read with kim-api-collections-info metadata.
TEST(Metadata, EmbeddedWithTheCitationAndTheItemFields) {
  KIM::Collections* col = nullptr;
  ASSERT_EQ(KIM::Collections::Create(&col), 0);
  int extent = 0;
  // Fills the collection's cache and sets extent; the indices given to GetItemMetadataFile below
  // refer to this cached list.
  ASSERT_EQ(col->CacheListOfItemMetadataFiles(KIM::COLLECTION_ITEM_TYPE::portableModel,
                                              zc::kimtest::kModel, &extent),
            0);
  std::map<std::string, std::string> files;
  for (int i = 0; i < extent; ++i) {
    const std::string* name = nullptr;
    const std::string* text = nullptr;
    unsigned int length = 0;
    const unsigned char* raw = nullptr;
    int asString = 0;
    ASSERT_EQ(col->GetItemMetadataFile(i, &name, &length, &raw, &asString, &text), 0);
    // Copies the text, since the pointers belong to the collection destroyed below. A file that is
    // not a string is kept as empty, so its name is still found but searches in it fail.
    files[*name] = asString ? *text : std::string();
  }
  KIM::Collections::Destroy(&col);
  // Checked before the lookups below, because operator[] would quietly insert an empty entry for a
  // missing file.
  ASSERT_TRUE(files.count("kimspec.edn"));
  ASSERT_TRUE(files.count("kimcite-zarncarbon_C_Cu.bib"));
  const std::string& meta = files["kimspec.edn"];
  for (const char* field :
       {"\"extended-id\" \"zarncarbon_C_Cu\"", "\"species\" [\"C\" \"user01\" \"Cu\"]",
        "\"units\"", "\"contributor-id\"", "\"maintainer-id\"", "\"publication-year\"",
        "\"item-version\"", "\"source-citations\"", "10.1103/PhysRevB.42.9458", "set I",
        "What differs from the published form"})
    EXPECT_NE(meta.find(field), std::string::npos) << field;
  EXPECT_NE(files["kimcite-zarncarbon_C_Cu.bib"].find("Brenner"), std::string::npos);
}

} // namespace
