#include "imdclient.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>

namespace zc {

namespace {

using Clock = std::chrono::steady_clock;

int left_ms(Clock::time_point deadline) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return ms > 0 ? static_cast<int>(ms) : 0;
}

// Reads n bytes; with a deadline, waits no longer. The count read, which is
// less than n when the peer closed, the deadline passed (timed_out) or the
// socket failed (errno in err).
std::size_t readall(int fd, unsigned char* p, std::size_t n, const Clock::time_point* deadline,
                    bool& timed_out, int& err) {
  std::size_t got = 0;
  timed_out = false;
  err = 0;
  while (got < n) {
    if (deadline) {
      pollfd q{fd, POLLIN, 0};
      const int r = poll(&q, 1, left_ms(*deadline));
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) {
        timed_out = true;
        return got;
      }
      if (r < 0) {
        err = errno;
        return got;
      }
    }
    const ssize_t r = recv(fd, p + got, n - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r == 0) {
      return got;
    } else if (errno != EINTR) {
      err = errno;
      return got;
    }
  }
  return got;
}

// A connected socket to one of the addresses, or -1 with the reason.
int connect_to(const addrinfo* list, Clock::time_point deadline, std::string& why) {
  why = "no address to connect to";
  for (const addrinfo* a = list; a; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    int err = 0;
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      err = errno;
      if (err == EINPROGRESS) {
        pollfd q{fd, POLLOUT, 0};
        int r;
        do r = poll(&q, 1, left_ms(deadline));
        while (r < 0 && errno == EINTR);
        socklen_t len = sizeof err;
        if (r == 0)
          err = ETIMEDOUT;
        else if (r < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
          err = errno;
      }
    }
    if (err == 0) {
      const int flags = fcntl(fd, F_GETFL);
      if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
      err = errno;
    }
    why = err == ETIMEDOUT ? "no connection within the connect timeout" : std::strerror(err);
    ::close(fd);
  }
  return -1;
}

} // namespace

double imd_force_scale(int version, int trate) {
  if (version >= 3) return 1.0;
  if (trate < 2) return 0.0;
  return static_cast<double>(trate) / (trate - 1);
}

ImdClient::~ImdClient() { close(); }

bool ImdClient::fail(const std::string& why) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stopping_.load() || state_.load() == State::Failed) return false;
  error_ = where_ + " : " + why;
  state_ = State::Failed;
  return false;
}

std::string ImdClient::error() const {
  std::lock_guard<std::mutex> lock(mu_);
  return error_;
}

bool ImdClient::open(const std::string& host, const std::string& port, int natoms, int connect_ms,
                     int handshake_ms) {
  close();
  where_ = host + ":" + port;
  {
    std::lock_guard<std::mutex> lock(mu_);
    error_.clear();
    seen_ = -1;
    in_window_ = 0;
    rate_ = 0;
    window_ = last_ = Clock::time_point{};
  }
  frames_ = 0;
  stopping_ = false;
  state_ = State::Closed;
  if (natoms < 1 || natoms > IMD_MAXATOMS)
    return fail("the model's " + std::to_string(natoms) + " atoms are outside 1 .. " +
                  std::to_string(IMD_MAXATOMS));

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int gai = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (gai != 0) return fail(gai_strerror(gai));
  std::string why;
  fd_ = connect_to(list, Clock::now() + std::chrono::milliseconds(connect_ms), why);
  freeaddrinfo(list);
  if (fd_ < 0) return fail(why);
  const int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval tv{IMD_SEND_MS / 1000, (IMD_SEND_MS % 1000) * 1000};
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

  session_ = ImdSession{};
  session_.natoms = natoms;
  if (!handshake(Clock::now() + std::chrono::milliseconds(handshake_ms))) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // Everything a frame needs, sized by the caller's count before any frame.
  imd_shape(session_, pending_);
  imd_shape(session_, shared_);
  body_.assign(imd_maxbody(session_), 0);
  state_ = State::Running;
  if (!send(imd_simple(IMD_GO, 0))) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  thread_ = std::thread(&ImdClient::reader, this);
  return true;
}

bool ImdClient::handshake(Clock::time_point deadline) {
  bool timed_out;
  int err;
  // Reads a whole header or body of the handshake, or says why not.
  auto take = [&](unsigned char* p, std::size_t n, const char* what) {
    if (readall(fd_, p, n, &deadline, timed_out, err) == n) return true;
    if (timed_out) return fail(std::string("no ") + what + " within the handshake timeout");
    if (err) return fail(std::string(std::strerror(err)) + " while waiting for the " + what);
    return fail(std::string("the engine closed the connection before its ") + what);
  };
  unsigned char h[IMD_HEADERSIZE];
  std::string why;
  if (!take(h, sizeof h, "handshake")) return false;
  const int natoms = session_.natoms;
  if (!imd_handshake(h, session_, why)) return fail(why);
  session_.natoms = natoms;
  if (session_.version < 3) return true;
  ImdHeader hd;
  unsigned char flags[IMD_SESSIONSIZE];
  if (!take(h, sizeof h, "session information")) return false;
  if (!imd_header(h, session_, true, hd, why)) return fail(why);
  if (!take(flags, hd.body, "session information")) return false;
  if (!imd_sessioninfo(flags, hd.body, session_, why)) return fail(why);
  return true;
}

void ImdClient::reader() {
  ImdAssembly assembly;
  unsigned char h[IMD_HEADERSIZE];
  bool timed_out;
  int err;
  std::string why;
  for (;;) {
    const std::size_t got = readall(fd_, h, sizeof h, nullptr, timed_out, err);
    if (got != sizeof h) {
      if (err)
        fail(std::string(std::strerror(err)));
      else if (got > 0 || assembly.next > 0)
        fail("the engine closed the connection in the middle of a frame");
      else
        fail("the engine closed the connection");
      return;
    }
    ImdHeader hd;
    if (!imd_header(h, session_, false, hd, why)) {
      fail(why);
      return;
    }
    if (readall(fd_, body_.data(), hd.body, nullptr, timed_out, err) != hd.body) {
      fail(err ? std::string(std::strerror(err))
               : std::string("the engine closed the connection in the middle of its ") +
                     imd_typename(hd.type) + " message");
      return;
    }
    const ImdPart part = imd_message(session_, assembly, hd, body_.data(), pending_, why);
    if (part == ImdPart::Error) {
      fail(why);
      return;
    }
    if (part != ImdPart::Frame) continue;
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mu_);
    pending_.number = frames_.load();
    std::swap(pending_, shared_);
    ++frames_;
    if (in_window_ == 0 && window_ == Clock::time_point{}) window_ = now;
    ++in_window_;
    last_ = now;
    const double span = std::chrono::duration<double>(now - window_).count();
    if (span >= 1.0) {
      rate_ = in_window_ / span;
      window_ = now;
      in_window_ = 0;
    }
  }
}

bool ImdClient::latest(ImdFrame& out) {
  std::lock_guard<std::mutex> lock(mu_);
  if (frames_.load() == 0 || shared_.number == seen_) return false;
  out = shared_;
  seen_ = shared_.number;
  return true;
}

double ImdClient::rate() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (last_ == Clock::time_point{} || Clock::now() - last_ > std::chrono::seconds(1)) return 0;
  return rate_;
}

bool ImdClient::send(const std::vector<unsigned char>& m) {
  std::lock_guard<std::mutex> lock(send_mu_);
  if (state_.load() != State::Running) return false;
  std::size_t sent = 0;
  while (sent < m.size()) {
    const ssize_t r = ::send(fd_, m.data() + sent, m.size() - sent, MSG_NOSIGNAL);
    if (r > 0) {
      sent += static_cast<std::size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return fail("the engine took no message for " + std::to_string(IMD_SEND_MS / 1000) + " s");
    } else {
      return fail(std::string(std::strerror(r < 0 ? errno : EPIPE)));
    }
  }
  return true;
}

bool ImdClient::send_forces(const int* index, const float* force, int n) {
  if (n < 0 || n > session_.natoms) return false;
  for (int k = 0; k < n; ++k)
    if (index[k] < 0 || index[k] >= session_.natoms) return false;
  for (int k = 0; k < 3 * n; ++k)
    if (!std::isfinite(force[k])) return false;
  return send(imd_mdcomm(session_, index, force, n));
}

bool ImdClient::pause() { return send(imd_simple(IMD_PAUSE, 0)); }

bool ImdClient::resume() { return session_.version >= 3 && send(imd_simple(IMD_RESUME, 0)); }

bool ImdClient::trate(int rate) { return rate > 0 && send(imd_simple(IMD_TRATE, rate)); }

bool ImdClient::kill() {
  // The engine ends at once: its going is no failure.
  stopping_ = true;
  const bool sent = send(imd_simple(IMD_KILL, 0));
  if (state_.load() == State::Running) state_ = State::Closed; // no DISCONNECT after it
  close();
  return sent;
}

void ImdClient::close() {
  if (fd_ < 0) return;
  // The engine may close as soon as it has read DISCONNECT.
  stopping_ = true;
  if (state_.load() == State::Running) send(imd_simple(IMD_DISCONNECT, 0));
  shutdown(fd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
  fd_ = -1;
  if (state_.load() == State::Running) state_ = State::Closed;
}

} // namespace zc
