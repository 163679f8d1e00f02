/*
 * Opens, reads, writes and ends a TCP connection, with one implementation for Winsock and one for
 * POSIX, and a shared imd_connect at the end. Connecting resolves the name, tries the addresses in
 * turn with a non-blocking connect so that the deadline can be kept, and then hands back a
 * blocking socket. Reads keep a deadline by waiting for readiness before each recv; sends rely on
 * the timeout set on the socket at connect. Failures come back as text in a string argument, and
 * the caller owns the socket until it calls imd_closesocket.
 */
#include "imdsocket.h"

#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <mutex>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zc {

namespace {

// A deadline already passed gives 0, not a negative number: poll would take a negative timeout as
// "wait for ever", while 0 tests once and returns. Parts of a millisecond are cut off, so 0.6 ms
// left is also 0.
int left_ms(ImdClock::time_point deadline) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ImdClock::now()).count();
  return ms > 0 ? static_cast<int>(ms) : 0;
}

const char* const kTimedOut = "no connection within the connect timeout";

} // namespace

#ifdef _WIN32

namespace {

// IGNORE_INSERTS is needed because no arguments are passed for placeholders in the system's
// message. The trailing line break, spaces and full stop are trimmed so that the text can stand
// inside a longer line; when nothing is left, the number is given, so the result is not empty.
std::string text(int code) {
  char buf[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ' ||
                   buf[n - 1] == '.'))
    --n;
  if (n == 0) return "Winsock error " + std::to_string(code);
  return std::string(buf, n);
}

// Winsock for the whole run: started once, never cleaned up (the process's end does that).
bool started(std::string& why) {
  static std::once_flag once;
  static int failed = 0;
  // Threads that connect at the same time wait here until the first has finished the start. The
  // result stays in a static, so each later call reports the same failure again.
  std::call_once(once, [] {
    WSADATA data;
    failed = WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (failed) why = text(failed);
  return failed == 0;
}

// 1500 ms becomes 1 s and 500000 us; the second field counts microseconds and must stay below a
// million.
timeval timeout(int ms) { return timeval{ms / 1000, (ms % 1000) * 1000}; }

// A blocking socket connected to the address, or IMD_NOSOCKET with why.
ImdSocket connect_one(const addrinfo* a, ImdClock::time_point deadline, std::string& why) {
  const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
  if (s == INVALID_SOCKET) {
    why = text(WSAGetLastError());
    return IMD_NOSOCKET;
  }
  // Non-blocking only while connecting: a blocking connect would wait as long as the system likes,
  // whatever the deadline.
  u_long on = 1;
  int err = ioctlsocket(s, FIONBIO, &on) == 0 ? 0 : WSAGetLastError();
  if (err == 0 && connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
    err = WSAGetLastError();
    if (err == WSAEWOULDBLOCK) {
      // Winsock reports a finished connect in the write set and a failed one in the except set, so
      // both are watched; with the write set alone a refusal would look like a timeout.
      fd_set w, e;
      FD_ZERO(&w);
      FD_ZERO(&e);
      FD_SET(s, &w);
      FD_SET(s, &e);
      timeval tv = timeout(left_ms(deadline));
      const int r = select(0, nullptr, &w, &e, &tv);
      // From here err must lose its WSAEWOULDBLOCK: SO_ERROR overwrites it with the connect's
      // outcome, 0 on success. A socket in the except set with no error recorded still counts as
      // refused.
      int len = sizeof err;
      if (r == 0)
        err = WSAETIMEDOUT;
      else if (r < 0)
        err = WSAGetLastError();
      else if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
        err = WSAGetLastError();
      else if (err == 0 && FD_ISSET(s, &e))
        err = WSAECONNREFUSED;
    }
  }
  // The callers of recv and send here expect a socket that blocks, so a socket that cannot be
  // switched back is treated as a failed connection.
  u_long off = 0;
  if (err == 0 && ioctlsocket(s, FIONBIO, &off) != 0) err = WSAGetLastError();
  if (err == 0) return static_cast<ImdSocket>(s);
  why = err == WSAETIMEDOUT ? kTimedOut : text(err);
  closesocket(s);
  return IMD_NOSOCKET;
}

// SO_SNDTIMEO takes a DWORD of milliseconds here, where POSIX takes a timeval. It bounds each send
// call, not a whole imd_sendall, and 0 means no limit.
void tune(ImdSocket s, int send_ms) {
  const BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  const DWORD ms = static_cast<DWORD>(send_ms);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

// On Windows getaddrinfo returns Winsock error codes, so the same lookup serves.
std::string resolvetext(int code) { return text(code); }

} // namespace

std::size_t imd_recvall(ImdSocket sock, unsigned char* p, std::size_t n,
                        const ImdClock::time_point* deadline, bool& timed_out, std::string& err) {
  const SOCKET s = static_cast<SOCKET>(sock);
  std::size_t got = 0;
  timed_out = false;
  err.clear();
  while (got < n) {
    // The deadline is a point in time, so a peer that trickles bytes cannot extend it: each pass
    // waits only for what is left. Bytes that have already arrived are still read after it has
    // passed, since a zero wait reports them as ready. Without a deadline recv itself blocks.
    if (deadline) {
      fd_set r;
      FD_ZERO(&r);
      FD_SET(s, &r);
      timeval tv = timeout(left_ms(*deadline));
      const int k = select(0, &r, nullptr, nullptr, &tv);
      if (k == 0) {
        timed_out = true;
        return got;
      }
      if (k < 0) {
        err = text(WSAGetLastError());
        return got;
      }
    }
    // recv takes its length as an int; a larger request is read in several passes.
    const std::size_t want = n - got < INT_MAX ? n - got : INT_MAX;
    const int k = recv(s, reinterpret_cast<char*>(p + got), static_cast<int>(want), 0);
    if (k > 0) {
      got += static_cast<std::size_t>(k);
    } else if (k == 0) {
      return got;
    } else {
      err = text(WSAGetLastError());
      return got;
    }
  }
  return got;
}

ImdSent imd_sendall(ImdSocket sock, const unsigned char* p, std::size_t n, std::string& why) {
  const SOCKET s = static_cast<SOCKET>(sock);
  std::size_t sent = 0;
  while (sent < n) {
    const std::size_t want = n - sent < INT_MAX ? n - sent : INT_MAX;
    const int k = send(s, reinterpret_cast<const char*>(p + sent), static_cast<int>(want), 0);
    if (k > 0) {
      sent += static_cast<std::size_t>(k);
      continue;
    }
    const int e = WSAGetLastError();
    // The send timeout ran out. why is left alone, and part of the message may already be on its
    // way, so the stream cannot be taken up again with a new message.
    if (e == WSAETIMEDOUT) return ImdSent::TimedOut;
    why = text(e);
    return ImdSent::Failed;
  }
  return ImdSent::Whole;
}

// Windows may leave a recv blocked on another thread after shutdown, until the
// peer closes: cancelling the socket's pending I/O ends it.
void imd_shutdown(ImdSocket s) {
  shutdown(static_cast<SOCKET>(s), SD_BOTH);
  CancelIoEx(reinterpret_cast<HANDLE>(s), nullptr);
}

// To be called when no other thread still uses the socket: the system may give the same value to a
// new one.
void imd_closesocket(ImdSocket s) { closesocket(static_cast<SOCKET>(s)); }

#else

namespace {

bool started(std::string&) { return true; }

// A blocking socket connected to the address, or IMD_NOSOCKET with why.
ImdSocket connect_one(const addrinfo* a, ImdClock::time_point deadline, std::string& why) {
  const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
  if (fd < 0) {
    why = std::strerror(errno);
    return IMD_NOSOCKET;
  }
  int err = 0;
  if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      pollfd q{fd, POLLOUT, 0};
      int r;
      // A signal may interrupt the wait; the time left is worked out afresh for each retry, so
      // that signals do not lengthen it.
      do r = poll(&q, 1, left_ms(deadline));
      while (r < 0 && errno == EINTR);
      // Writable means only that the connect has ended, not that it succeeded. SO_ERROR replaces
      // EINPROGRESS in err with the outcome, 0 when connected.
      socklen_t len = sizeof err;
      if (r == 0)
        err = ETIMEDOUT;
      else if (r < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        err = errno;
    }
  }
  if (err == 0) {
    const int flags = fcntl(fd, F_GETFL);
    // Only O_NONBLOCK is cleared; the other status flags are written back as they were read.
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
    err = errno;
  }
  why = err == ETIMEDOUT ? kTimedOut : std::strerror(err);
  ::close(fd);
  return IMD_NOSOCKET;
}

void tune(ImdSocket fd, int send_ms) {
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval tv{send_ms / 1000, (send_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// getaddrinfo's codes are a numbering of their own, not errno values, so strerror would give the
// wrong text.
std::string resolvetext(int code) { return gai_strerror(code); }

} // namespace

std::size_t imd_recvall(ImdSocket fd, unsigned char* p, std::size_t n,
                        const ImdClock::time_point* deadline, bool& timed_out, std::string& err) {
  std::size_t got = 0;
  timed_out = false;
  err.clear();
  while (got < n) {
    if (deadline) {
      pollfd q{fd, POLLIN, 0};
      const int r = poll(&q, 1, left_ms(*deadline));
      // Going round again recomputes the time left; an interrupted wait is neither a timeout nor
      // an error.
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) {
        timed_out = true;
        return got;
      }
      if (r < 0) {
        err = std::strerror(errno);
        return got;
      }
    }
    const ssize_t r = recv(fd, p + got, n - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r == 0) {
      return got;
    } else if (errno != EINTR) {
      err = std::strerror(errno);
      return got;
    }
  }
  return got;
}

ImdSent imd_sendall(ImdSocket fd, const unsigned char* p, std::size_t n, std::string& why) {
  std::size_t sent = 0;
  while (sent < n) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process; with it, send fails with EPIPE.
    const ssize_t r = ::send(fd, p + sent, n - sent, MSG_NOSIGNAL);
    if (r > 0) {
      sent += static_cast<std::size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      // Nothing was sent by the interrupted call, so the same bytes are offered again.
      continue;
    } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // On a blocking socket this is how an expired SO_SNDTIMEO shows itself.
      return ImdSent::TimedOut;
    } else {
      why = std::strerror(r < 0 ? errno : EPIPE);
      return ImdSent::Failed;
    }
  }
  return ImdSent::Whole;
}

// The descriptor stays open, so its number cannot be reused while another thread is still
// returning from recv; imd_closesocket frees it later.
void imd_shutdown(ImdSocket fd) { shutdown(fd, SHUT_RDWR); }

void imd_closesocket(ImdSocket fd) { ::close(fd); }

#endif

ImdSocket imd_connect(const std::string& host, const std::string& port,
                      ImdClock::time_point deadline, int send_ms, std::string& why) {
  if (!started(why)) return IMD_NOSOCKET;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver could list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int gai = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (gai != 0) {
    why = resolvetext(gai);
    return IMD_NOSOCKET;
  }
  // Stands only if the list is empty, since each failed attempt overwrites it. After a success it
  // may still hold this or an earlier address's error, so callers must go by the returned socket.
  why = "no address to connect to";
  ImdSocket s = IMD_NOSOCKET;
  // All the addresses share one deadline: if it is 5 s away and the first address takes 2 s to
  // fail, the second has 3 s. The last failure is the one reported.
  for (const addrinfo* a = list; a && s == IMD_NOSOCKET; a = a->ai_next)
    s = connect_one(a, deadline, why);
  freeaddrinfo(list);
  if (s != IMD_NOSOCKET) tune(s, send_ms);
  return s;
}

} // namespace zc
