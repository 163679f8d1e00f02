// Many frames: the background index, frames read on demand, faults found
// after the first frame, and the index that stays bounded.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "frameindex.h"
#include "framelimits.h"
#include "tmpfile.h"
#include "trajectory.h"

using zc::frames::Trajectory;

namespace {

// Writes trajectories of many small frames and checks that they are counted, read in any order and
// cut off at the first fault. The two frame writers put the step into each x and the atom's number
// into y, so a coordinate tells which frame and atom it came from. Tests open the file, wait for
// the background index before relying on the count, then ask for frames by number; Lines collects
// what the trajectory reports meanwhile. The last test drives FrameIndex directly, with no file.
std::string xyzframe(int step, int n, const char* atomline = nullptr) {
  std::string s = std::to_string(n) + "\nProperties=species:S:1:pos:R:3 step=" +
                  std::to_string(step) + "\n";
  // A given atomline is repeated as it stands for each atom and must bring its own line end.
  // Without one, atom 1 of step 30 reads \"C 30 1 0\".
  for (int a = 0; a < n; ++a)
    s += atomline ? std::string(atomline) : "C " + std::to_string(step) + " " +
                                                std::to_string(a) + " 0\n";
  return s;
}

std::string dumpframe(int step, int n) {
  std::string s = "ITEM: TIMESTEP\n" + std::to_string(step) + "\nITEM: NUMBER OF ATOMS\n" +
                  std::to_string(n) + "\nITEM: BOX BOUNDS pp pp pp\n0 10\n0 10\n0 10\n" +
                  "ITEM: ATOMS id type x y z\n";
  // Ids run downwards from n to 1, so the frame comes out in order only if the reader sorts it.
  for (int a = n; a >= 1; --a)
    s += std::to_string(a) + " 1 " + std::to_string(step) + " " + std::to_string(a) + " 0\n";
  return s;
}

struct Lines {
  // Guards v, since reports can arrive from another thread than the test's.
  std::mutex m;
  std::vector<std::string> v;
  // The returned function keeps a pointer to this object, which must therefore outlive the
  // trajectory. The tests declare it first, so that it is destroyed last.
  Trajectory::Report sink() {
    return [this](const std::string& l) {
      std::lock_guard<std::mutex> lock(m);
      v.push_back(l);
    };
  }
};

} // namespace

TEST(Trajectory, FramesOfBothFormatsAreIndexedAndReadInAnyOrder) {
  for (bool dump : {false, true}) {
    SCOPED_TRACE(dump ? "dump" : "extxyz");
    std::string text;
    // Sizes cycle through 5, 6 and 7 atoms, so frames differ in length and an offset cannot be
    // guessed from the frame number.
    for (int k = 0; k < 12; ++k) text += dump ? dumpframe(10 * k, 5 + k % 3) : xyzframe(10 * k, 5 + k % 3);
    ftest::TempFile file(text);
    Lines lines;
    std::string err;
    auto t = Trajectory::open(file.path(), err, lines.sink());
    ASSERT_TRUE(t) << err;
    t->waitindexed();
    EXPECT_EQ(t->count(), 12);
    // Goes backwards, repeats a frame at once and returns to one read earlier.
    for (int k : {11, 3, 0, 7, 7, 11}) {
      auto f = t->wait(k);
      ASSERT_TRUE(f) << k;
      EXPECT_EQ(f->index, k);
      EXPECT_EQ(f->step, 10 * k);
      EXPECT_EQ(f->n, 5 + k % 3);
      EXPECT_FLOAT_EQ(f->pos[0], 10.0f * k);
      EXPECT_FLOAT_EQ(f->pos[4], dump ? 2.0f : 1.0f); // dumps come sorted by id
    }
    // Twice through, past what the cache keeps: frames read into the storage of
    // those it let go come out whole, and a frame still held is left alone.
    const auto held = t->wait(1);
    ASSERT_TRUE(held);
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < 12; ++k) {
        auto f = t->wait(k);
        ASSERT_TRUE(f) << k;
        EXPECT_EQ(f->n, 5 + k % 3);
        // A frame read into the storage of a larger one must shrink to fit: frame 2 has 21 floats,
        // frame 3 only 15.
        ASSERT_EQ(f->pos.size(), 3u * (5 + k % 3));
        EXPECT_FLOAT_EQ(f->pos[0], 10.0f * k);
        EXPECT_FLOAT_EQ(f->pos[3 * f->n - 3], 10.0f * k);
        // The y of the last atom. Ids count from 1 and extxyz atoms from 0, so for 7 atoms it is 7
        // in a dump and 6 in extxyz.
        EXPECT_FLOAT_EQ(f->pos[3 * f->n - 2], static_cast<float>(dump ? f->n : f->n - 1));
      }
    EXPECT_EQ(held->index, 1);
    EXPECT_EQ(held->n, 6);
    EXPECT_FLOAT_EQ(held->pos[0], 10.0f);
    EXPECT_FALSE(t->wait(12));
    EXPECT_FALSE(t->wait(-1));
    // The summary is the only line: asking for frames 12 and -1 gives null and reports nothing.
    ASSERT_EQ(lines.v.size(), 1u);
    EXPECT_NE(lines.v[0].find(": 12 frames.)"), std::string::npos) << lines.v[0];
  }
}

TEST(Trajectory, FaultsAfterTheFirstFrameEndItThereWithOneLine) {
  struct Case {
    const char* what;
    std::string tail; // after three good frames
    long long frames;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a cut-short frame", "4\nProperties=species:S:1:pos:R:3\nC 0 0 0\nC 1", 3,
       "frame 3: the file ends after 2 of its 4 atom lines; the trajectory ends at frame 2."},
      {"a bad count", "lots\n\n", 3, "frame 3: the atom count \"lots\" is not a number"},
      {"a NaN found only when read", xyzframe(30, 2, "C 0 nan 0\n") + xyzframe(40, 2), 3,
       "frame 3: atom line 1: the coordinate \"nan\" is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The good frames are 0, 1 and 2, so the fault falls in frame 3 and the trajectory ends at
    // frame 2.
    ftest::TempFile file(xyzframe(0, 2) + xyzframe(10, 2) + xyzframe(20, 2) + c.tail);
    Lines lines;
    std::string err;
    auto t = Trajectory::open(file.path(), err, lines.sink());
    ASSERT_TRUE(t) << err;
    t->waitindexed();
    // The index checks counts and lines; the values only the reading does.
    for (long long k = 0; k < t->count() + 1; ++k) t->wait(k);
    // In the NaN case a well-formed frame follows the bad one; it is given up as well, leaving 3
    // of the 5 frames written.
    EXPECT_EQ(t->count(), c.frames);
    EXPECT_TRUE(t->wait(2));
    EXPECT_FALSE(t->wait(3));
    bool found = false;
    for (const auto& l : lines.v) found |= l.find(c.reason) != std::string::npos;
    EXPECT_TRUE(found) << (lines.v.empty() ? "" : lines.v[0]);
  }
}

TEST(Trajectory, ChoosingAQuantityRereadsTheFrames) {
  std::string text;
  for (int k = 0; k < 3; ++k)
    text += "1\nProperties=species:S:1:pos:R:3:charge:R:1\nC 0 0 0 " + std::to_string(k) + ".5\n";
  ftest::TempFile file(text);
  std::string err;
  auto t = Trajectory::open(file.path(), err, [](const std::string&) {});
  ASSERT_TRUE(t) << err;
  // No quantity is chosen yet, so the frame carries no values. The same frame is asked for after
  // the choice, and must not come back as it was.
  EXPECT_TRUE(t->wait(1)->value.empty());
  t->choose(0);
  EXPECT_FLOAT_EQ(t->wait(1)->value[0], 1.5f);
  EXPECT_FLOAT_EQ(t->wait(2)->value[0], 2.5f);
}

TEST(FrameIndex, KeepsABoundedIndexAndFindsEveryFrame) {
  zc::frames::FrameIndex index;
  const long long n = 3LL * zc::frames::INDEXMAX + 5;
  // With offsets of 7 times the frame number, any offset returned can be checked against its
  // frame.
  for (long long k = 0; k < n; ++k) index.add(7 * k);
  EXPECT_EQ(index.count(), n);
  // At stride 4 the 3 * INDEXMAX + 5 frames need about three quarters of INDEXMAX entries; stride
  // 2 would need about one and a half times INDEXMAX.
  EXPECT_EQ(index.stride(), 4);
  for (long long k : {0LL, 1LL, 5LL, 1048576LL, 1048579LL, n - 1}) {
    long long frame, off;
    index.nearest(k, frame, off);
    EXPECT_LE(frame, k);
    // The entry found is at most three frames before the one wanted: for frame 5 it may be 2 to 5.
    EXPECT_GT(frame, k - 4);
    EXPECT_EQ(off, 7 * frame);
  }
}
