/*
 * Plays the engine's side of an IMD connection over a loopback socket. The constructor opens a
 * listening socket on a port the system picks; run() then starts a thread that accepts one client,
 * hands the script a link to it and closes the link when the script returns. The typed writers all
 * end in bytes() and the message readers in readall(), which poll before each socket call, so the
 * bound applies to each wait and not to a whole message. Headers are big-endian whatever the
 * link's byte order; bodies follow its big flag.
 */
#include "fakeengine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cstring>

namespace zc::test {

namespace {

constexpr int kBoundMs = 10000;

// poll also returns 1 for a hang-up or an error, so true means only that the next call will not
// block; that call then reports the failure.
bool wait_for(int fd, short what) {
  pollfd p{fd, what, 0};
  return poll(&p, 1, kBoundMs) == 1;
}

// recv may hand over part of a message, hence the loop. An orderly close (0) and an error both
// give false, and the bytes read so far are lost to the caller.
bool readall(int fd, unsigned char* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    if (!wait_for(fd, POLLIN)) return false;
    const ssize_t r = recv(fd, p + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

} // namespace

void EngineLink::bytes(const std::vector<unsigned char>& b) {
  std::size_t sent = 0;
  while (sent < b.size()) {
    // A client that stopped reading makes the engine give up, not hang.
    if (!wait_for(fd, POLLOUT)) return;
    // MSG_NOSIGNAL turns a write to a departed client into an error return; a SIGPIPE would end
    // the whole test program.
    const ssize_t r = send(fd, b.data() + sent, b.size() - sent, MSG_NOSIGNAL);
    if (r <= 0) return;
    sent += static_cast<std::size_t>(r);
  }
}

void EngineLink::header(std::int32_t type, std::int32_t length) {
  const std::uint32_t t = static_cast<std::uint32_t>(type), l = static_cast<std::uint32_t>(length);
  bytes({static_cast<unsigned char>(t >> 24), static_cast<unsigned char>(t >> 16),
         static_cast<unsigned char>(t >> 8), static_cast<unsigned char>(t),
         static_cast<unsigned char>(l >> 24), static_cast<unsigned char>(l >> 16),
         static_cast<unsigned char>(l >> 8), static_cast<unsigned char>(l)});
}

void EngineLink::handshake(int version) {
  // The type in network order; the version, alone of all lengths, in the
  // engine's own.
  bytes({0, 0, 0, 4});
  word(static_cast<std::uint32_t>(version));
}

void EngineLink::word(std::uint32_t v) {
  std::vector<unsigned char> b(4);
  // 0x3f800000 goes out as 3f 80 00 00 when big, as 00 00 80 3f when not.
  for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(v >> (big ? 24 - 8 * k : 8 * k));
  bytes(b);
}

void EngineLink::f32(float v) { word(std::bit_cast<std::uint32_t>(v)); }

// word() orders the bytes within each half; the order of the halves is chosen here, so that the
// eight bytes come out as one value in the engine's order.
void EngineLink::f64(double v) {
  const std::uint64_t u = std::bit_cast<std::uint64_t>(v);
  const std::uint32_t hi = static_cast<std::uint32_t>(u >> 32), lo = static_cast<std::uint32_t>(u);
  word(big ? hi : lo);
  word(big ? lo : hi);
}

void EngineLink::i64(std::int64_t v) { f64(std::bit_cast<double>(v)); }

void EngineLink::floats(const std::vector<float>& v) {
  for (float x : v) f32(x);
}

bool EngineLink::take(std::int32_t& type, std::int32_t& length) {
  unsigned char h[8];
  if (!readall(fd, h, 8)) return false;
  auto be = [&](int o) {
    return static_cast<std::int32_t>((std::uint32_t{h[o]} << 24) | (std::uint32_t{h[o + 1]} << 16) |
                                     (std::uint32_t{h[o + 2]} << 8) | std::uint32_t{h[o + 3]});
  };
  type = be(0);
  length = be(4);
  return true;
}

// On failure out keeps its old contents; it is resized only once all 4n bytes are in.
bool EngineLink::take_words(std::vector<std::uint32_t>& out, std::size_t n) {
  std::vector<unsigned char> b(4 * n);
  if (!readall(fd, b.data(), b.size())) return false;
  out.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{b[4 * k + i]} << (big ? 24 - 8 * i : 8 * i);
    out[k] = v;
  }
  return true;
}

// A byte that arrives instead of the close is consumed and gives false, so call this only when no
// more messages are wanted.
bool EngineLink::closed_by_client() {
  unsigned char c;
  if (!wait_for(fd, POLLIN)) return false;
  return recv(fd, &c, 1, 0) == 0;
}

FakeEngine::FakeEngine(bool v6) {
  const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_storage ss{};
  socklen_t len;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *a;
  }
  // The address was zeroed, so the port bound is 0 and the system picks one; getsockname reads
  // back which.
  if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    close(fd);
    return;
  }
  port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                   : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  // Set last, so listening() is true only when every step before it succeeded.
  listen_fd_ = fd;
}

FakeEngine::~FakeEngine() {
  // The thread still uses the listening socket, so it must end before the socket is closed.
  join();
  if (listen_fd_ >= 0) close(listen_fd_);
}

// The thread keeps its own copy of the script, but whatever the script captured by reference must
// live until join(). Join before a second run(): assigning to a thread that is still joinable
// terminates the program.
void FakeEngine::run(bool big, std::function<void(EngineLink&)> script) {
  thread_ = std::thread([this, big, script] {
    if (!wait_for(listen_fd_, POLLIN)) return;
    EngineLink link;
    link.fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (link.fd < 0) return;
    link.big = big;
    script(link);
    close(link.fd);
  });
}

void FakeEngine::join() {
  if (thread_.joinable()) thread_.join();
}

std::string closed_port() {
  FakeEngine e;
  return e.port(); // closed when e goes
}

} // namespace zc::test
