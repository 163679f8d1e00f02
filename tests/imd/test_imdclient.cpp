// The client against a fake engine on loopback: both protocol versions in
// both byte orders, the messages it sends as the engine reads them, and
// everything a broken or hostile engine can do, each ending in one line.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cmath>
#include <limits>
#include <thread>

#include "fakeengine.h"
#include "imdclient.h"

namespace zc {
namespace {

using test::EngineLink;
using test::FakeEngine;

constexpr int kAtoms = 3;

// Waits, bounded, until pred holds.
template <typename P> bool eventually(P pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the clock, so one that already holds succeeds at once.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

// Values differ by component and by frame: frame 2 gives 2, 2.25, ... 4. Quarters are exact in a
// float at these sizes, so the tests may compare with plain equality.
std::vector<float> coords(int frame) {
  std::vector<float> x(3 * kAtoms);
  for (int k = 0; k < 3 * kAtoms; ++k) x[k] = 0.25f * k + frame;
  return x;
}

// In the order the tests' braces use: {true, false, false, false} is time alone, and {} is none.
struct Flags {
  bool time, box, velocities, forces;
};

// The engine's side of one frame of a session.
void send_frame(EngineLink& e, int version, const Flags& fl, int frame) {
  // Version 2 sends the coordinates alone. In version 3 the order of the parts matters: the client
  // fails a session whose coordinates come where the time was due.
  if (version >= 3 && fl.time) {
    e.header(12, 1);
    e.f64(0.001);
    e.f64(0.001 * frame);
    e.i64(10 * frame);
  }
  if (version >= 3 && fl.box) {
    e.header(13, 1);
    e.floats({10, 0, 0, 1, 11, 0, 2, 3, 12});
  }
  e.header(2, kAtoms);
  e.floats(coords(frame));
  if (version >= 3 && fl.velocities) {
    e.header(14, kAtoms);
    e.floats(std::vector<float>(3 * kAtoms, -1.0f * frame));
  }
  if (version >= 3 && fl.forces) {
    e.header(15, kAtoms);
    e.floats(std::vector<float>(3 * kAtoms, 0.5f));
  }
}

// The flags announced here must be the ones later given to send_frame(), since the client expects
// the parts they declare. Of the seven bytes, four come from fl and three are fixed.
void start_session(EngineLink& e, int version, const Flags& fl) {
  e.handshake(version);
  if (version >= 3) {
    e.header(10, 7);
    e.bytes({fl.time, 0, fl.box, 1, 1, fl.velocities, fl.forces});
  }
}

// What the engine read from the client, in order.
struct Seen {
  // The first message is recorded in types only, so lengths[i] belongs to types[i + 1].
  std::vector<std::int32_t> types, lengths;
  std::vector<std::uint32_t> mdcomm;
};

// The engine's thread fills seen while the test drives the client; the test reads it only after
// join(), so it needs no lock.
TEST(ImdClient, SessionsInEitherByteOrder) {
  struct Case {
    const char* what;
    int version;
    bool big;
    Flags flags;
  };
  const Case table[] = {
      {"version 2, little-endian engine", 2, false, {}},
      {"version 2, big-endian engine", 2, true, {}},
      {"version 3, everything, little-endian", 3, false, {true, true, true, true}},
      {"version 3, time and coordinates, big-endian", 3, true, {true, false, false, false}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    FakeEngine engine;
    ASSERT_TRUE(engine.listening());
    Seen seen;
    engine.run(c.big, [&](EngineLink& e) {
      start_session(e, c.version, c.flags);
      std::int32_t type, length;
      // No frame goes out before the client's first message, which the test later checks to be
      // type 3.
      if (!e.take(type, length)) return;
      seen.types.push_back(type);
      for (int frame = 0; frame < 3; ++frame) send_frame(e, c.version, c.flags, frame);
      while (e.take(type, length)) {
        seen.types.push_back(type);
        seen.lengths.push_back(length);
        // A force message of n atoms has n indices and then 3n floats, 4n words in all. They must
        // be taken here, or the next take() would read them as a header.
        if (type == 6 && !e.take_words(seen.mdcomm, 4 * length)) return;
        if (type == 0) return;
      }
    });
    ImdClient client;
    ASSERT_TRUE(client.open("127.0.0.1", engine.port(), kAtoms)) << client.error();
    EXPECT_EQ(client.session().version, c.version);
    EXPECT_EQ(client.session().big, c.big);
    // Waiting for all three frames first makes the one taken below certain to be the last, number
    // 2.
    ASSERT_TRUE(eventually([&] { return client.frames() == 3; })) << client.error();
    ImdFrame f;
    ASSERT_TRUE(client.latest(f));
    EXPECT_FALSE(client.latest(f)); // nothing newer
    EXPECT_EQ(f.number, 2);
    EXPECT_EQ(f.x, coords(2));
    if (c.version >= 3) {
      EXPECT_EQ(f.step, 20);
      EXPECT_EQ(f.time, 0.001 * 2);
      EXPECT_EQ(f.dt, 0.001);
      if (c.flags.box) {
        // The fifth of the nine box values sent, the middle of the 3 by 3 block.
        EXPECT_EQ(f.box[4], 11.0f);
      }
      EXPECT_EQ(f.v.size(), c.flags.velocities ? 9u : 0u);
      if (c.flags.velocities) {
        EXPECT_EQ(f.v[0], -2.0f);
      }
    }

    // Indices are 0-based, so 2 is the last of the three atoms.
    const int index[] = {2};
    const float force[] = {1.0f, -0.5f, 0.0f};
    EXPECT_TRUE(client.send_forces(index, force, 1));
    EXPECT_TRUE(client.pause());
    EXPECT_TRUE(client.trate(5));
    // Under version 2 this returns false and sends nothing, which is why 11 is added to the
    // expected types for version 3 alone.
    EXPECT_EQ(client.resume(), c.version >= 3);
    // Closing sends the type 0 message on which the script returns, so it has to come before the
    // join.
    client.close();
    engine.join();
    EXPECT_EQ(client.state(), ImdClient::State::Closed) << client.error();

    // The types in the order of the calls above: the start, forces, pause, rate, resume for
    // version 3, and the disconnect.
    std::vector<std::int32_t> want = {3, 6, 7, 8};
    if (c.version >= 3) want.push_back(11);
    want.push_back(0);
    EXPECT_EQ(seen.types, want);
    ASSERT_EQ(seen.lengths.size(), want.size() - 1);
    EXPECT_EQ(seen.lengths[0], 1); // one atom's force
    EXPECT_EQ(seen.lengths[2], 5); // the rate
    // The index, then 1.0, -0.5 and 0 as float bit patterns. They agree in both byte orders
    // because take_words() decodes by the engine's order.
    EXPECT_EQ(seen.mdcomm, (std::vector<std::uint32_t>{2, 0x3f800000, 0xbf000000, 0}));
  }
}

TEST(ImdClient, KeepsOnlyTheNewestFrame) {
  FakeEngine engine;
  constexpr int kFrames = 200;
  engine.run(false, [&](EngineLink& e) {
    start_session(e, 2, {});
    std::int32_t type, length;
    if (!e.take(type, length)) return;
    for (int frame = 0; frame < kFrames; ++frame) send_frame(e, 2, {}, frame);
    // Keeps the connection open until the client leaves; returning at once would close it, and the
    // client would end as failed.
    e.closed_by_client();
  });
  ImdClient client;
  // The name may resolve to the IPv6 loopback as well, where this engine does not listen; the
  // client has to reach the IPv4 address.
  ASSERT_TRUE(client.open("localhost", engine.port(), kAtoms)) << client.error();
  ASSERT_TRUE(eventually([&] { return client.frames() == kFrames; })) << client.error();
  ImdFrame f;
  ASSERT_TRUE(client.latest(f));
  EXPECT_EQ(f.number, kFrames - 1);
  EXPECT_EQ(f.x, coords(kFrames - 1));
  client.close();
}

// Frames of a large model (1.2 MB each) sent back to back while the caller
// takes none, as a viewer busy drawing does: the reader drains them all, so
// the engine finishes sending without waiting, and the newest is kept whole.
// The reader's wake-up: what the client held at each call.
std::atomic<int> wakes{0};
// onwake() takes no arguments, so the client it asks is passed through this global.
std::atomic<ImdClient*> woken{nullptr};
std::atomic<long> held_at[8];
void onwake() {
  // The increment gives each call a slot of its own. Calls past the eighth are still counted but
  // not stored; this test expects six.
  const int k = wakes++;
  if (k < 8) held_at[k] = woken.load()->frames();
}

TEST(ImdClient, WakesItsCallerAfterEveryFrameAndAtTheEnd) {
  constexpr int kFrames = 5;
  wakes = 0;
  FakeEngine engine;
  engine.run(false, [&](EngineLink& e) {
    start_session(e, 2, {});
    std::int32_t type, length;
    if (!e.take(type, length)) return;
    for (int frame = 0; frame < kFrames; ++frame) send_frame(e, 2, {}, frame);
  });
  ImdClient client;
  // Set before the session opens, because onwake() uses the pointer without checking it for null.
  woken = &client;
  client.notify(onwake);
  ASSERT_TRUE(client.open("127.0.0.1", engine.port(), kAtoms)) << client.error();
  // One wake-up for each of the five frames and one for the end, which comes because the script
  // returns and the link is closed.
  ASSERT_TRUE(eventually([&] { return wakes.load() == kFrames + 1; })) << wakes.load();
  EXPECT_EQ(client.state(), ImdClient::State::Failed); // the engine closed the connection
  // Each frame's wake-up finds it kept; the last comes as the reader ends.
  for (int k = 0; k < kFrames; ++k) EXPECT_EQ(held_at[k].load(), k + 1) << k;
  EXPECT_EQ(held_at[kFrames].load(), kFrames);
  ImdFrame f;
  ASSERT_TRUE(client.latest(f));
  EXPECT_EQ(f.x, coords(kFrames - 1));
  engine.join();
  client.close();
  // Closing a client whose reader has already ended must not wake the caller again.
  EXPECT_EQ(wakes.load(), kFrames + 1);
}

// Each frame is 12 * 101200 = 1214400 bytes, about 36 MB over 30 frames, more than socket buffers
// usually hold, so the engine can finish only if the client goes on reading.
TEST(ImdClient, LargeFramesNeverWaitForTheCaller) {
  constexpr int kLarge = 101200, kSent = 30;
  // Builds the body as one block, so that a frame goes out in large sends and not as 303600
  // separate words through floats().
  auto frame = [&](int k, bool big) {
    std::vector<unsigned char> b(12 * static_cast<std::size_t>(kLarge));
    for (int i = 0; i < 3 * kLarge; ++i) {
      const std::uint32_t w = std::bit_cast<std::uint32_t>(0.5f * (i % 1000) + k);
      for (int j = 0; j < 4; ++j) b[4 * i + j] = static_cast<unsigned char>(w >> (big ? 24 - 8 * j : 8 * j));
    }
    return b;
  };
  FakeEngine engine;
  std::atomic<bool> sent{false};
  engine.run(true, [&](EngineLink& e) {
    start_session(e, 2, {});
    std::int32_t type, length;
    if (!e.take(type, length)) return;
    for (int k = 0; k < kSent; ++k) {
      e.header(2, kLarge);
      e.bytes(frame(k, true));
    }
    // bytes() does not report a failed write, so this flag shows only that the engine got through
    // its loop; the frame count checked below shows that the frames arrived.
    sent = true;
    e.closed_by_client();
  });
  ImdClient client;
  ASSERT_TRUE(client.open("127.0.0.1", engine.port(), kLarge)) << client.error();
  ASSERT_TRUE(eventually([&] { return sent.load(); })) << "the engine was held up: " << client.frames();
  ASSERT_TRUE(eventually([&] { return client.frames() == kSent; })) << client.error();
  ImdFrame f;
  ASSERT_TRUE(client.latest(f));
  EXPECT_EQ(f.number, kSent - 1);
  ASSERT_EQ(f.x.size(), 3u * kLarge);
  // Samples both ends and the middle. For i = 151800 the value is 0.5 * 800 + 29 = 429; a frame
  // mixed from two would show a different last term.
  for (int i : {0, 1, 3 * kLarge / 2, 3 * kLarge - 1}) EXPECT_EQ(f.x[i], 0.5f * (i % 1000) + (kSent - 1));
  EXPECT_FALSE(client.latest(f)); // nothing newer since
  client.close();
}

// An engine that stalls in the middle of a message holds nothing up: KILL
// goes out and the client closes at once.
TEST(ImdClient, AStalledEngineCanBeKilled) {
  FakeEngine engine;
  // Stays -1 if no message reaches the engine after the stall.
  std::int32_t got = -1;
  engine.run(true, [&](EngineLink& e) {
    start_session(e, 3, {true, false, false, false});
    std::int32_t type, length;
    if (!e.take(type, length)) return;
    send_frame(e, 3, {true, false, false, false}, 0);
    // A time message has 24 bytes, two doubles and a 64-bit step. Only the first 8 are sent, so
    // the client's reader is left waiting for the other 16.
    e.header(12, 1);
    e.f64(0.001);
    if (e.take(type, length)) got = type;
    e.closed_by_client();
  });
  ImdClient client;
  ASSERT_TRUE(client.open("127.0.0.1", engine.port(), kAtoms)) << client.error();
  ASSERT_TRUE(eventually([&] { return client.frames() == 1; })) << client.error();
  EXPECT_TRUE(client.kill());
  // kill() alone ends the session; there is no close() before this check.
  EXPECT_EQ(client.state(), ImdClient::State::Closed) << client.error();
  engine.join();
  EXPECT_EQ(got, 5);
}

// A client that leaves while the engine writes a large frame lets the write
// finish: closing with bytes unread would reset the connection, and LAMMPS
// ends on the broken pipe of a write. The engine, like LAMMPS, looks for
// messages between frames.
TEST(ImdClient, LeavingLetsTheEngineFinishItsFrame) {
  constexpr int kMany = 200000; // a frame of 2.4 MB
  std::vector<unsigned char> frame(8 + 12 * static_cast<std::size_t>(kMany), 0);
  // The header by hand, big-endian: type 2, then 200000 = 0x00030d40 as 00 03 0d 40. The zeros
  // after it are valid coordinates in either byte order.
  const unsigned char head[8] = {0, 0, 0, 2, kMany >> 24, (kMany >> 16) & 0xff, (kMany >> 8) & 0xff,
                                 kMany & 0xff};
  std::copy(head, head + 8, frame.begin());
  FakeEngine engine;
  int write_error = 0;
  bool disconnect = false;
  engine.run(false, [&](EngineLink& e) {
    start_session(e, 2, {});
    std::int32_t type, length;
    if (!e.take(type, length)) return;
    const timeval bound{10, 0};
    // The script calls send itself, not bytes(), because it needs the error code. This timeout
    // bounds a blocked write in place of the poll in bytes().
    setsockopt(e.fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    for (int k = 0; k < 1000; ++k) {
      for (std::size_t sent = 0; sent < frame.size();) {
        const ssize_t r = send(e.fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (r <= 0) {
          // A send that returns 0 sets no errno, so it is marked -1 to differ from success.
          write_error = r < 0 ? errno : -1;
          return;
        }
        sent += static_cast<std::size_t>(r);
      }
      pollfd p{e.fd, POLLIN, 0};
      // A zero timeout only looks: with no message waiting, the next frame starts at once.
      if (poll(&p, 1, 0) == 1) {
        disconnect = e.take(type, length) && type == 0;
        return;
      }
    }
  });
  ImdClient client;
  ASSERT_TRUE(client.open("127.0.0.1", engine.port(), kMany)) << client.error();
  // With two frames in, the engine is streaming without pause, so the close is likely to fall
  // inside a write.
  ASSERT_TRUE(eventually([&] { return client.frames() >= 2; })) << client.error();
  client.close();
  engine.join();
  // After a reset this would hold the error of the broken write.
  EXPECT_EQ(write_error, 0) << std::strerror(write_error);
  EXPECT_TRUE(disconnect);
}

TEST(ImdClient, CountsFramesPerSecond) {
  FakeEngine engine;
  std::atomic<bool> done{false};
  engine.run(false, [&](EngineLink& e) {
    start_session(e, 2, {});
    std::int32_t type, length;
    if (!e.take(type, length)) return;
    // Frames, a few milliseconds apart, until the client has counted a whole
    // second of them.
    for (int frame = 0; !done && frame < 100000; ++frame) {
      send_frame(e, 2, {}, frame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    e.closed_by_client();
  });
  ImdClient client;
  ASSERT_TRUE(client.open("127.0.0.1", engine.port(), kAtoms)) << client.error();
  EXPECT_TRUE(eventually([&] { return client.rate() > 0; }));
  // Stops the frames but not the connection, which the script holds open, so the rate must fall
  // through silence and not through the session's end.
  done = true;
  // A second without frames brings it back to zero.
  EXPECT_TRUE(eventually([&] { return client.rate() == 0; }));
  client.close();
}

TEST(ImdClient, SpeaksIPv6) {
  FakeEngine engine(true);
  if (!engine.listening()) GTEST_SKIP() << "no IPv6 loopback here";
  engine.run(true, [&](EngineLink& e) {
    start_session(e, 2, {});
    std::int32_t type, length;
    // Frame 7 and not 0, so that coordinates left at their initial zeros cannot pass for the right
    // ones.
    if (e.take(type, length)) send_frame(e, 2, {}, 7);
    e.closed_by_client();
  });
  ImdClient client;
  ASSERT_TRUE(client.open("::1", engine.port(), kAtoms)) << client.error();
  ASSERT_TRUE(eventually([&] { return client.frames() == 1; })) << client.error();
  ImdFrame f;
  ASSERT_TRUE(client.latest(f));
  EXPECT_EQ(f.x, coords(7));
}

// Each row breaks the session at one point and names a part of the error it must give. Rows with
// linger hold the connection open, so the error has to come from what was sent or left unsent, not
// from a close.
TEST(ImdClient, ABrokenEngineEndsInOneLine) {
  // version 0: the script speaks from the start; else it takes over once the
  // session is set up and GO has come, and with linger it then waits for the
  // client to close.
  struct Case {
    const char* what;
    int version;
    Flags flags;
    bool linger;
    std::function<void(EngineLink&)> script;
    const char* says;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case table[] = {
      {"closed before the handshake", 0, {}, false, [](EngineLink&) {},
       "closed the connection before its handshake"},
      {"silent", 0, {}, true, [](EngineLink&) {}, "no handshake within the handshake timeout"},
      {"an unknown version", 0, {}, false, [](EngineLink& e) { e.handshake(9); }, "protocol version"},
      {"a huge session information", 0, {}, false,
       [](EngineLink& e) {
         e.handshake(3);
         // No flags follow, so the client must refuse the length from the header alone.
         e.header(10, 0x7fffffff);
       },
       "declares 2147483647 flags"},
      {"session information cut short", 0, {}, false,
       [](EngineLink& e) {
         e.handshake(3);
         // Seven flags are declared and two sent before the script returns and the link closes.
         e.header(10, 7);
         e.bytes({1, 1});
       },
       "closed the connection before its session information"},
      {"one atom too many", 2, {}, true,
       [](EngineLink& e) {
         e.header(2, kAtoms + 1);
         e.floats(std::vector<float>(3 * (kAtoms + 1), 0.0f));
       },
       "FCOORDS message declares 4 atoms; the model has 3"},
      {"a huge length", 2, {}, true, [](EngineLink& e) { e.header(2, 0x7fffffff); },
       "declares 2147483647 atoms"},
      {"coordinates cut short", 2, {}, false,
       [](EngineLink& e) {
         // One whole frame first, so the cut falls in a later one: three atoms need nine floats
         // and only four come.
         send_frame(e, 2, {}, 0);
         e.header(2, kAtoms);
         e.floats({1, 2, 3, 4});
       },
       "closed the connection in the middle of its FCOORDS message"},
      {"a header cut short", 2, {}, false, [](EngineLink& e) { e.bytes({0, 0, 0}); },
       "closed the connection in the middle of a frame"},
      {"dropped between the parts of a frame", 3, {true, true, false, false}, false,
       [](EngineLink& e) {
         // The time message is complete, but the session also promised a box and coordinates, so a
         // close here is inside a frame even though no message is cut.
         e.header(12, 1);
         e.f64(0.001);
         e.f64(0.0);
         e.i64(0);
       },
       "closed the connection in the middle of a frame"},
      {"dropped between frames", 2, {}, false, [](EngineLink& e) { send_frame(e, 2, {}, 0); },
       "the engine closed the connection"},
      {"a non-finite coordinate", 2, {}, true,
       [&](EngineLink& e) {
         e.header(2, kAtoms);
         // The bad value has index 7, and 7 / 3 = 2 is the third atom, which the error counts from
         // 1.
         e.floats({0, 0, 0, 0, 0, 0, 0, nan, 0});
       },
       "non-finite coordinate (atom 3 of 3)"},
      {"an unknown message", 2, {}, true, [](EngineLink& e) { e.header(77, 0); }, "type 77"},
      {"parts out of order", 3, {true, false, false, false}, true,
       [](EngineLink& e) {
         // The session declared a time for each frame, so well-formed coordinates are still wrong
         // as its first message.
         e.header(2, kAtoms);
         e.floats(coords(0));
       },
       "sent FCOORDS where TIME was due"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    FakeEngine engine;
    engine.run(false, [&](EngineLink& e) {
      if (c.version > 0) {
        start_session(e, c.version, c.flags);
        std::int32_t type, length;
        // The script starts only after the client's start message; otherwise the fault could
        // arrive while the session is still being set up.
        if (!e.take(type, length) || type != 3) return;
      }
      c.script(e);
      if (c.linger) e.closed_by_client();
    });
    ImdClient client;
    // A fault during the set-up can make open() itself fail; a later one shows only when the
    // reader meets it, so just that case needs the wait.
    if (client.open("127.0.0.1", engine.port(), kAtoms, 2000, 300)) {
      EXPECT_TRUE(eventually([&] { return client.state() == ImdClient::State::Failed; }));
    }
    EXPECT_EQ(client.state(), ImdClient::State::Failed);
    const std::string line = client.error();
    // rfind from position 0 tests for a prefix: the line must begin with the host and port.
    EXPECT_EQ(line.rfind("127.0.0.1:" + engine.port() + " : ", 0), 0u) << line;
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Nothing more goes to a failed engine.
    const int index[] = {0};
    const float force[] = {1, 0, 0};
    EXPECT_FALSE(client.send_forces(index, force, 1));
    client.close();
    engine.join();
  }
}

TEST(ImdClient, RefusesWhatItCannotAskFor) {
  ImdClient client;
  EXPECT_FALSE(client.open("127.0.0.1", test::closed_port(), kAtoms));
  EXPECT_NE(client.error().find("Connection refused"), std::string::npos) << client.error();
  // The count is refused before any connection matters: the error names the range and not a
  // failure to reach port 1.
  for (int natoms : {0, -1, IMD_MAXATOMS + 1}) {
    EXPECT_FALSE(client.open("127.0.0.1", "1", natoms));
    EXPECT_NE(client.error().find("atoms are outside 1 .. 1000000"), std::string::npos) << client.error();
  }

  FakeEngine engine;
  engine.run(false, [&](EngineLink& e) {
    start_session(e, 2, {});
    std::int32_t type, length;
    // take() reads headers only. That is enough here, as the one force message that goes out has
    // no atoms and so no body.
    while (e.take(type, length))
      if (type == 0) return;
  });
  ASSERT_TRUE(client.open("127.0.0.1", engine.port(), kAtoms)) << client.error();
  const float inf = std::numeric_limits<float>::infinity();
  // With three atoms the valid indices are 0 to 2, so 3 is the first one past the end.
  const int outside[] = {kAtoms}, negative[] = {-1}, fine[] = {0};
  const float force[] = {1, 0, 0}, bad[] = {0, inf, 0};
  EXPECT_FALSE(client.send_forces(outside, force, 1));
  EXPECT_FALSE(client.send_forces(negative, force, 1));
  EXPECT_FALSE(client.send_forces(fine, bad, 1));
  // The arrays hold a single atom, so the count has to be refused before they are read.
  EXPECT_FALSE(client.send_forces(fine, force, kAtoms + 1));
  EXPECT_FALSE(client.trate(0));
  EXPECT_FALSE(client.resume()); // version 2 has none
  // A refused request is the caller's mistake and must not end the session.
  EXPECT_EQ(client.state(), ImdClient::State::Running);
  EXPECT_TRUE(client.send_forces(fine, force, 0)); // clears
  client.close();
}

// The version 2 results fit rate / (rate - 1): 2 / 1 = 2 and 5 / 4 = 1.25. A rate of 1 would
// divide by zero and gives 0 instead. Version 3 leaves the force as it is at the rate tested.
TEST(ImdClient, ForceScaleUndoesTheSkippedSteps) {
  EXPECT_EQ(imd_force_scale(2, 1), 0.0);
  EXPECT_EQ(imd_force_scale(2, 2), 2.0);
  EXPECT_EQ(imd_force_scale(2, 5), 1.25);
  EXPECT_EQ(imd_force_scale(3, 1), 1.0);
}

} // namespace
} // namespace zc
