// A stand-in for an IMD engine on loopback: it listens on a port the system
// picks, takes one client and runs a script against it on a thread of its own,
// writing whatever bytes the script asks for in a chosen byte order. Every
// wait is bounded, so a test that goes wrong fails instead of hanging.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zc::test {

// One accepted connection, seen from the engine.
struct EngineLink {
  int fd = -1;
  bool big = false; // the byte order the engine writes its bodies in

  void bytes(const std::vector<unsigned char>& b);
  void header(std::int32_t type, std::int32_t length); // always big-endian
  void handshake(int version);                          // the version in the engine's order
  void word(std::uint32_t v);                           // in the engine's order
  void f32(float v);
  void f64(double v);
  void i64(std::int64_t v);
  void floats(const std::vector<float>& v);
  // The client's next message: type, length and n body words, false when none
  // came within the bound.
  bool take(std::int32_t& type, std::int32_t& length);
  bool take_words(std::vector<std::uint32_t>& out, std::size_t n);
  // Whether the client closed its side (within the bound).
  bool closed_by_client();
};

class FakeEngine {
public:
  // Listens on 127.0.0.1 (or ::1 with v6), port 0.
  explicit FakeEngine(bool v6 = false);
  ~FakeEngine();
  bool listening() const { return listen_fd_ >= 0; }
  std::string port() const { return std::to_string(port_); }
  // Accepts one client and runs the script with it; the link closes after.
  void run(bool big, std::function<void(EngineLink&)> script);
  void join();

private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A port on which nothing listens (bound, then closed).
std::string closed_port();

} // namespace zc::test
