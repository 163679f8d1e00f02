// The client's TCP socket over the platform's sockets: BSD sockets on POSIX,
// Winsock 2 on Win32 (started once, on first use). Error texts are the
// platform's own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zc {

#ifdef _WIN32
using ImdSocket = std::uintptr_t; // a SOCKET
#else
using ImdSocket = int;
#endif
inline constexpr ImdSocket IMD_NOSOCKET = static_cast<ImdSocket>(-1);

using ImdClock = std::chrono::steady_clock;

// A blocking socket connected to host:port (IPv4 or IPv6, the addresses in the
// resolver's order), Nagle off, each send waiting at most send_ms; the
// connection waits no longer than deadline. IMD_NOSOCKET with why otherwise.
ImdSocket imd_connect(const std::string& host, const std::string& port,
                      ImdClock::time_point deadline, int send_ms, std::string& why);

// Reads n bytes; with a deadline, waits no longer. The count read, which is
// less than n when the peer closed, the deadline passed (timed_out) or the
// socket failed (err, the platform's text, not empty).
std::size_t imd_recvall(ImdSocket s, unsigned char* p, std::size_t n,
                        const ImdClock::time_point* deadline, bool& timed_out, std::string& err);

enum class ImdSent { Whole, TimedOut, Failed };
// Sends all n bytes; why says what failed.
ImdSent imd_sendall(ImdSocket s, const unsigned char* p, std::size_t n, std::string& why);

// Ends both directions, so that a read blocked on another thread returns.
void imd_shutdown(ImdSocket s);
void imd_closesocket(ImdSocket s);

} // namespace zc
