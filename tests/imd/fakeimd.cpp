// The fake engine as a program, for tests of whole programs (the viewer):
//   imd_fake_engine VERSION big|little POSITIONS
// POSITIONS holds 3N numbers, the atoms' positions. It prints "port P", then
// takes clients one after another: at each it prints "connected", streams
// frames of those positions about every 10 ms (stopping while paused), and
// prints every message the client sends, one a line ("GO", "TRATE 10",
// "MDCOMM 1 5 0.25 -0.5 0", ...). Lines on standard input spoil the session:
// "count N" (a frame declaring N atoms), "nan" (a frame with a NaN
// coordinate), "truncate" (a frame cut short), "drop" (the connection closed);
// each ends it, and "closed" is printed. End of input ends the program.
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fakeengine.h"

namespace {

using zc::test::EngineLink;

std::vector<float> pos;
int version = 2;
bool ended = false; // standard input is closed
std::string input;  // standard input not yet taken

void say(const std::string& s) {
  std::printf("%s\n", s.c_str());
  std::fflush(stdout);
}

// One whole line from standard input, when there is one.
bool command(std::string& line) {
  const std::size_t nl = input.find('\n');
  if (nl == std::string::npos) return false;
  line = input.substr(0, nl);
  input.erase(0, nl + 1);
  return true;
}

void frame(EngineLink& l, long step, int declared, bool nan, bool cut) {
  const int n = static_cast<int>(pos.size() / 3);
  if (version >= 3) {
    l.header(12, 1);
    l.f64(0.001);
    l.f64(0.001 * step);
    l.i64(step);
    l.header(13, 1);
    const float box[9] = {100, 0, 0, 0, 100, 0, 0, 0, 100};
    for (float b : box) l.f32(b);
  }
  l.header(2, declared);
  std::vector<float> x(pos);
  if (nan) x[1] = std::nanf("");
  if (declared != n) x.resize(3 * static_cast<std::size_t>(std::max(declared, 0)));
  if (cut) x.resize(x.size() / 2);
  l.floats(x);
}

// The client's messages that have arrived, printed; false once it is gone.
bool messages(EngineLink& l, bool& paused) {
  for (;;) {
    pollfd p{l.fd, POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return true;
    std::int32_t type, length;
    if (!l.take(type, length)) return false;
    char m[64];
    switch (type) {
    case 0: say("DISCONNECT"); return false;
    case 3: say("GO"); break;
    case 5: say("KILL"); return false;
    case 7:
      paused = version >= 3 ? true : !paused;
      say("PAUSE");
      break;
    case 11:
      paused = false;
      say("RESUME");
      break;
    case 8:
      std::snprintf(m, sizeof m, "TRATE %d", length);
      say(m);
      break;
    case 6: {
      std::vector<std::uint32_t> w;
      if (length < 0 || length > static_cast<int>(pos.size() / 3) || !l.take_words(w, 4 * static_cast<std::size_t>(length)))
        return false;
      std::string s = "MDCOMM " + std::to_string(length);
      for (int k = 0; k < length; ++k) s += " " + std::to_string(static_cast<std::int32_t>(w[k]));
      for (int k = 0; k < 3 * length; ++k) {
        float f;
        std::memcpy(&f, &w[length + k], 4);
        std::snprintf(m, sizeof m, " %.9g", f);
        s += m;
      }
      say(s);
      break;
    }
    default: say("type " + std::to_string(type)); break;
    }
  }
}

void session(EngineLink& l) {
  say("connected");
  l.handshake(version);
  if (version >= 3) {
    l.header(10, 7);
    l.bytes({1, 0, 1, 1, 1, 0, 0});
  }
  const int n = static_cast<int>(pos.size() / 3);
  bool paused = false;
  long step = 0;
  for (;;) {
    if (!messages(l, paused)) break;
    std::string c;
    if (command(c)) {
      if (c.rfind("count ", 0) == 0)
        frame(l, step, std::atoi(c.c_str() + 6), false, false);
      else if (c == "nan")
        frame(l, step, n, true, false);
      else if (c == "truncate")
        frame(l, step, n, false, true);
      break; // "drop" and every spoilt frame end the session
    }
    if (ended) break;
    if (!paused) {
      frame(l, step, n, false, false);
      step += 10;
    }
    // About a hundred frames a second, and every command or message at once.
    pollfd p[2] = {{l.fd, POLLIN, 0}, {0, POLLIN, 0}};
    if (poll(p, 2, 10) > 0 && (p[1].revents & (POLLIN | POLLHUP))) {
      char b[256];
      const ssize_t r = read(0, b, sizeof b);
      if (r <= 0) ended = true;
      else input.append(b, static_cast<std::size_t>(r));
    }
  }
  say("closed");
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: imd_fake_engine VERSION big|little POSITIONS\n");
    return 2;
  }
  version = std::atoi(argv[1]);
  const bool big = std::strcmp(argv[2], "big") == 0;
  std::ifstream in(argv[3]);
  float v;
  while (in >> v) pos.push_back(v);
  if (pos.empty() || pos.size() % 3) {
    std::fprintf(stderr, "%s: not 3N numbers\n", argv[3]);
    return 2;
  }
  zc::test::FakeEngine engine;
  if (!engine.listening()) return 1;
  say("port " + engine.port());
  while (!ended) {
    // Waits for the next client as long as input goes on.
    pollfd p{0, POLLIN, 0};
    engine.run(big, session);
    engine.join();
    if (!ended && poll(&p, 1, 0) == 1) {
      char b[256];
      const ssize_t r = read(0, b, sizeof b);
      if (r <= 0) ended = true;
      else input.append(b, static_cast<std::size_t>(r));
    }
  }
  return 0;
}
