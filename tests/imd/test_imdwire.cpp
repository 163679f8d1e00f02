// The wire parser on hand-made bytes: the words below are written out by
// hand (1.5f is 3fc00000, -2.25f is c0100000), in both byte orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imdwire.h"

namespace zc {
namespace {

using Bytes = std::vector<unsigned char>;

// Appends the four bytes of v, taken by shifts so the host's own byte order plays no part. 258
// (0x102) becomes 0, 0, 1, 2 when big and 2, 1, 0, 0 when not.
void put(Bytes& b, std::uint32_t v, bool big) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(v >> (big ? 24 - 8 * k : 8 * k)));
}

// Both words go out big-endian whatever order the session uses; only bodies follow the engine. The
// cast to unsigned keeps the bit pattern, so a length of -1 becomes four ff bytes and the negative
// rows below reach the parser intact.
Bytes header(std::int32_t type, std::int32_t length) {
  Bytes b;
  put(b, static_cast<std::uint32_t>(type), true);
  put(b, static_cast<std::uint32_t>(length), true);
  return b;
}

Bytes words(const std::vector<std::uint32_t>& w, bool big) {
  Bytes b;
  for (std::uint32_t v : w) put(b, v, big);
  return b;
}

constexpr std::uint32_t kOneHalf = 0x3fc00000, kMinusTwoQuarter = 0xc0100000, kHalf = 0x3f000000;
// Exponent bits all ones: with a nonzero fraction that is a NaN, with a zero fraction infinity.
constexpr std::uint32_t kNaN = 0x7fc00000, kInf = 0x7f800000;

// The type word has a fixed order, but the version word comes in the engine's own, so the place of
// its one nonzero byte tells the order. 2, 0, 0, 0 is 2 only when read little-endian. 0, 2, 0, 0
// is 131072 one way and 512 the other, so neither reading gives a version.
TEST(ImdWire, HandshakeGivesTheVersionAndTheEnginesByteOrder) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
    int version;
    bool big;
  };
  const Case table[] = {
      {"version 2, big-endian engine", {0, 0, 0, 4, 0, 0, 0, 2}, true, 2, true},
      {"version 2, little-endian engine", {0, 0, 0, 4, 2, 0, 0, 0}, true, 2, false},
      {"version 3, big-endian engine", {0, 0, 0, 4, 0, 0, 0, 3}, true, 3, true},
      {"version 3, little-endian engine", {0, 0, 0, 4, 3, 0, 0, 0}, true, 3, false},
      {"unknown version", {0, 0, 0, 4, 0, 0, 0, 7}, false, 0, false},
      {"version in neither order", {0, 0, 0, 4, 0, 2, 0, 0}, false, 0, false},
      {"type not a handshake", {0, 0, 0, 2, 0, 0, 0, 2}, false, 0, false},
      {"type in the wrong order", {4, 0, 0, 0, 0, 0, 0, 2}, false, 0, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    ImdSession s;
    std::string why;
    ASSERT_EQ(imd_handshake(c.bytes.data(), s, why), c.ok) << why;
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
      // The version and big columns of a refused row are fillers and are not compared.
      continue;
    }
    EXPECT_EQ(s.version, c.version);
    EXPECT_EQ(s.big, c.big);
  }
}

TEST(ImdWire, HeadersAreCheckedAgainstTheSession) {
  ImdSession v2;
  v2.version = 2;
  v2.natoms = 3;
  // Copied after natoms is set, so both sessions expect 3 atoms and differ only in version.
  ImdSession v3 = v2;
  v3.version = 3;
  struct Case {
    const char* what;
    const ImdSession* s;
    // Whether session information is the message due. The rows pin both directions: when true
    // anything else is refused, when false SESSIONINFO itself is.
    bool sessioninfo;
    Bytes bytes;
    std::size_t body; // 0: refused
    // A piece of the refusal's text, looked for only in rows whose body is 0.
    const char* says;
  };
  // An accepted per-atom body is 3 atoms times 3 floats times 4 bytes, 36. The huge counts would
  // overflow 32 bits if multiplied out like that, so they have to be refused on the count itself.
  const Case table[] = {
      {"coordinates of the model's atoms", &v2, false, header(IMD_FCOORDS, 3), 36, ""},
      {"one atom too many", &v2, false, header(IMD_FCOORDS, 4), 0, "declares 4 atoms; the model has 3"},
      {"one atom too few", &v3, false, header(IMD_FCOORDS, 2), 0, "declares 2 atoms"},
      {"a huge count", &v2, false, header(IMD_FCOORDS, 0x7fffffff), 0, "declares 2147483647 atoms"},
      {"a negative count", &v2, false, header(IMD_FCOORDS, -1), 0, "declares -1 atoms"},
      {"energies", &v2, false, header(IMD_ENERGIES, 1), IMD_ENERGIESSIZE, ""},
      {"energies of a huge length", &v2, false, header(IMD_ENERGIES, 1 << 30), 0, "not 1"},
      {"time in version 2", &v2, false, header(IMD_TIME, 1), 0, "TIME"},
      {"time", &v3, false, header(IMD_TIME, 1), IMD_TIMESIZE, ""},
      {"box", &v3, false, header(IMD_BOX, 1), IMD_BOXSIZE, ""},
      {"box of length 2", &v3, false, header(IMD_BOX, 2), 0, "declares length 2"},
      {"velocities in version 2", &v2, false, header(IMD_VELOCITIES, 3), 0, "VELOCITIES"},
      {"velocities", &v3, false, header(IMD_VELOCITIES, 3), 36, ""},
      {"forces of too many atoms", &v3, false, header(IMD_FORCES, 300), 0, "declares 300 atoms"},
      {"a client's message from the engine", &v2, false, header(IMD_GO, 0), 0, "GO"},
      {"a second handshake", &v3, false, header(IMD_HANDSHAKE, 3), 0, "HANDSHAKE"},
      {"an unknown type", &v3, false, header(77, 0), 0, "type 77"},
      {"a negative type", &v3, false, header(-5, 0), 0, "type -5"},
      {"session information after the handshake", &v3, false, header(IMD_SESSIONINFO, 7), 0, "SESSIONINFO"},
      {"session information", &v3, true, header(IMD_SESSIONINFO, 7), 7, ""},
      {"session information of a huge length", &v3, true, header(IMD_SESSIONINFO, 0x40000000), 0,
       "declares 1073741824 flags"},
      {"coordinates before the session information", &v3, true, header(IMD_FCOORDS, 3), 0,
       "session information was due"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    ImdHeader h;
    std::string why;
    const bool ok = imd_header(c.bytes.data(), *c.s, c.sessioninfo, h, why);
    EXPECT_EQ(ok, c.body > 0) << why;
    if (ok) {
      EXPECT_EQ(h.body, c.body);
    } else {
      EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    // Outside the branch on purpose: even a refused header may not leave a body size above the
    // session's maximum.
    EXPECT_LE(h.body, imd_maxbody(*c.s));
  }
}

// A whole version 3 frame, in its order, decodes in either byte order.
TEST(ImdWire, AVersion3FrameIsAssembledInItsOrder) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    ImdSession s;
    s.version = 3;
    s.big = big;
    s.natoms = 2;
    const Bytes flags = {1, 0, 1, 1, 1, 1, 1}; // time, no energies, box, coordinates, wrapped, v, f
    std::string why;
    ASSERT_TRUE(imd_sessioninfo(flags.data(), flags.size(), s, why)) << why;
    ImdFrame f;
    // Shaped after the flags are in the session; 2 atoms times 3 components gives the 6 floats
    // expected in each array.
    imd_shape(s, f);
    ASSERT_EQ(f.x.size(), 6u);
    ASSERT_EQ(f.v.size(), 6u);
    ASSERT_EQ(f.f.size(), 6u);

    // dt 2.0 (4000000000000000), time 0.5 (3fe0000000000000), step 42
    const Bytes time = big ? Bytes{0x40, 0, 0, 0, 0, 0, 0, 0, 0x3f, 0xe0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 42}
                           : Bytes{0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0xe0, 0x3f, 42, 0, 0, 0, 0, 0, 0, 0};
    // The first and last diagonal entries differ, 1.5 and 0.5, so a box filled back to front would
    // fail the checks on box[0] and box[8].
    const Bytes box = words({kOneHalf, 0, 0, 0, kOneHalf, 0, 0, 0, kHalf}, big);
    const Bytes x = words({kOneHalf, kMinusTwoQuarter, kHalf, 0, 0, kOneHalf}, big);
    const Bytes v = words({kHalf, kHalf, kHalf, kHalf, kHalf, kHalf}, big);
    const Bytes fo = words({kMinusTwoQuarter, 0, 0, 0, 0, 0}, big);
    const struct {
      std::int32_t type;
      const Bytes* body;
    } parts[] = {{IMD_TIME, &time}, {IMD_BOX, &box}, {IMD_FCOORDS, &x}, {IMD_VELOCITIES, &v}, {IMD_FORCES, &fo}};
    ImdAssembly a;
    // The same assembly and frame serve both rounds with no reset between them: once the forces
    // complete a frame, the next message due must be TIME again.
    for (int round = 0; round < 2; ++round)
      for (int k = 0; k < 5; ++k) {
        ImdHeader h;
        // The length word counts atoms for per-atom messages, 2 here, and is 1 for time and box.
        const Bytes hb = header(parts[k].type, parts[k].type == IMD_TIME || parts[k].type == IMD_BOX ? 1 : 2);
        ASSERT_TRUE(imd_header(hb.data(), s, false, h, why)) << why;
        ASSERT_EQ(h.body, parts[k].body->size());
        const ImdPart got = imd_message(s, a, h, parts[k].body->data(), f, why);
        // Only the fifth message, the forces, completes the frame; the four before it report a
        // part.
        ASSERT_EQ(got, k == 4 ? ImdPart::Frame : ImdPart::Part) << why;
      }
    EXPECT_EQ(f.dt, 2.0);
    EXPECT_EQ(f.time, 0.5);
    EXPECT_EQ(f.step, 42);
    EXPECT_EQ(f.box[0], 1.5f);
    EXPECT_EQ(f.box[8], 0.5f);
    EXPECT_EQ(f.x, (std::vector<float>{1.5f, -2.25f, 0.5f, 0, 0, 1.5f}));
    EXPECT_EQ(f.v, std::vector<float>(6, 0.5f));
    EXPECT_EQ(f.f, (std::vector<float>{-2.25f, 0, 0, 0, 0, 0}));
  }
}

TEST(ImdWire, BadFramesAreRefused) {
  ImdSession v3;
  v3.version = 3;
  v3.natoms = 2;
  // The flags are set directly, without imd_sessioninfo. With these two the order due is TIME,
  // FCOORDS, VELOCITIES.
  v3.time = true;
  v3.velocities = true;
  ImdSession v2;
  v2.version = 2;
  v2.natoms = 2;
  // These bodies are little-endian and the sessions leave big at its default, which must therefore
  // be false. Read the other way kNaN would be 0000c07f, a finite number, and its case would no
  // longer test anything.
  const Bytes finite = words({0, 0, 0, 0, 0, 0}, false);
  // Float 4 belongs to atom 4 / 3 = 1 counting from 0, which the message reports as atom 2 of 2.
  // The infinity below is float 1, so atom 1.
  const Bytes nan_x = words({0, 0, 0, 0, kNaN, 0}, false);
  const Bytes inf_v = words({0, kInf, 0, 0, 0, 0}, false);
  // The NaN fills the first eight bytes, the place of dt, while the time itself is 0; a bad dt is
  // reported as a non-finite time too.
  const Bytes nan_time = {0, 0, 0, 0, 0, 0, 0xf8, 0x7f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes time = Bytes(24, 0);
  struct Step {
    std::int32_t type;
    const Bytes* body;
  };
  struct Case {
    const char* what;
    const ImdSession* s;
    std::vector<Step> steps; // the last one is refused
    const char* says;
  };
  const Case table[] = {
      {"coordinates before the time", &v3, {{IMD_FCOORDS, &finite}}, "sent FCOORDS where TIME was due"},
      {"velocities before the coordinates", &v3, {{IMD_TIME, &time}, {IMD_VELOCITIES, &finite}},
       "sent VELOCITIES where FCOORDS was due"},
      {"a second time in one frame", &v3, {{IMD_TIME, &time}, {IMD_TIME, &time}}, "TIME where FCOORDS"},
      {"energies the session does not send", &v3, {{IMD_ENERGIES, &time}}, "ENERGIES where TIME"},
      {"a non-finite coordinate", &v2, {{IMD_FCOORDS, &nan_x}}, "non-finite coordinate (atom 2 of 2)"},
      {"a non-finite velocity", &v3, {{IMD_TIME, &time}, {IMD_FCOORDS, &finite}, {IMD_VELOCITIES, &inf_v}},
       "non-finite velocity (atom 1 of 2)"},
      {"a non-finite time", &v3, {{IMD_TIME, &nan_time}}, "non-finite time"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    ImdFrame f;
    imd_shape(*c.s, f);
    ImdAssembly a;
    std::string why;
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      // Filled in by hand instead of by imd_header, so a refusal can come only from imd_message.
      ImdHeader h{c.steps[k].type, 0, c.steps[k].body->size()};
      const ImdPart got = imd_message(*c.s, a, h, c.steps[k].body->data(), f, why);
      // The steps before the last only lead up to the state under test; they must pass, or the
      // last refusal would prove nothing.
      if (k + 1 < c.steps.size()) {
        ASSERT_NE(got, ImdPart::Error) << why;
      } else {
        ASSERT_EQ(got, ImdPart::Error);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
      }
    }
  }
}

TEST(ImdWire, SessionWithoutCoordinatesIsRefused) {
  ImdSession s;
  s.version = 3;
  // Every flag is set but the fourth, the coordinates.
  const Bytes flags = {1, 1, 1, 0, 1, 1, 1};
  std::string why;
  EXPECT_FALSE(imd_sessioninfo(flags.data(), flags.size(), s, why));
  EXPECT_NE(why.find("no coordinates"), std::string::npos) << why;
}

TEST(ImdWire, ForcesGoInTheEnginesOrder) {
  // 258 has two different nonzero bytes, so a wrong byte order shows in the indices as well as in
  // the forces.
  const int index[] = {1, 258};
  const float force[] = {1.0f, 0.0f, -2.25f, 0.5f, 0.0f, 0.0f};
  for (bool big : {false, true}) {
    ImdSession s;
    s.big = big;
    Bytes want = header(IMD_MDCOMM, 2);
    // All the indices come first, then the forces atom by atom. The header before them stays
    // big-endian in both rounds, and its length is the 2 atoms, not the 32 bytes of body.
    const Bytes body = words({1, 258, 0x3f800000, 0, kMinusTwoQuarter, kHalf, 0, 0}, big);
    want.insert(want.end(), body.begin(), body.end());
    EXPECT_EQ(imd_mdcomm(s, index, force, 2), want) << (big ? "big-endian" : "little-endian");
  }
  // A message without a body carries its value in the length word; no session is passed, since
  // both words are big-endian for any engine.
  EXPECT_EQ(imd_simple(IMD_TRATE, 5), (Bytes{0, 0, 0, 8, 0, 0, 0, 5}));
}

} // namespace
} // namespace zc
