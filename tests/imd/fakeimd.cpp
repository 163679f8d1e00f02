// The fake engine as a program, for tests of whole programs (the viewer):
//   imd_fake_engine VERSION big|little POSITIONS
// POSITIONS holds 3N numbers, the atoms' positions. It prints "port P", then
// takes clients one after another: at each it prints "connected", streams
// frames of those positions every 10 ms (stopping while paused), and prints
// every message the client sends, one a line ("GO", "TRATE 10", "MDCOMM 1 5
// 0.25 -0.5 0", ...). Lines on standard input steer the stream: "send N MS"
// (N frames MS ms apart, then none, and "sent" once they are out; N 0:
// none from now), "frame" (one frame now, paused or not), "shift DX" (the
// atoms DX further along x from the next frame on). Other lines spoil the
// session: "count N" (a frame declaring N atoms), "nan" (a frame with a NaN
// coordinate), "truncate" (a frame cut short), "drop" (the connection
// closed); each ends it, and "closed" is printed. End of input ends the
// program.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

// The stream's pace: every ms apart, left frames more (-1: no end).
struct Pace {
  int every = 10;
  long left = -1;
  Clock::time_point due = Clock::now();
};

// A steering line, taken; false for a line that spoils the session.
bool steer(const std::string& c, EngineLink& l, long& step, Pace& pace) {
  long n = 0;
  int ms = 0;
  double dx = 0;
  if (std::sscanf(c.c_str(), "send %ld %d", &n, &ms) == 2 && n >= 0 && ms > 0) {
    pace.every = ms;
    pace.left = n;
    pace.due = Clock::now();
  } else if (c == "frame") {
    frame(l, step, static_cast<int>(pos.size() / 3), false, false);
    step += 10;
  } else if (std::sscanf(c.c_str(), "shift %lf", &dx) == 1) {
    for (std::size_t a = 0; a < pos.size(); a += 3) pos[a] += static_cast<float>(dx);
  } else {
    return false;
  }
  return true;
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
  Pace pace;
  for (;;) {
    if (!messages(l, paused)) break;
    std::string c;
    bool spoilt = false;
    while (!spoilt && command(c)) {
      if (steer(c, l, step, pace)) continue;
      spoilt = true;
      if (c.rfind("count ", 0) == 0)
        frame(l, step, std::atoi(c.c_str() + 6), false, false);
      else if (c == "nan")
        frame(l, step, n, true, false);
      else if (c == "truncate")
        frame(l, step, n, false, true);
    }
    if (spoilt || ended) break; // "drop" and every spoilt frame end the session
    const auto now = Clock::now();
    if (!paused && pace.left != 0 && now >= pace.due) {
      frame(l, step, n, false, false);
      step += 10;
      pace.due = now + std::chrono::milliseconds(pace.every);
      if (pace.left > 0 && --pace.left == 0) say("sent");
    }
    // The next frame on time, and every command or message at once.
    int wait = 10;
    if (!paused && pace.left != 0)
      wait = static_cast<int>(std::clamp<long long>(
          std::chrono::ceil<std::chrono::milliseconds>(pace.due - Clock::now()).count(), 0, 10));
    pollfd p[2] = {{l.fd, POLLIN, 0}, {0, POLLIN, 0}};
    if (poll(p, 2, wait) > 0 && (p[1].revents & (POLLIN | POLLHUP))) {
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
