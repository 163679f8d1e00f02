/*
 * Opens a regular file and reads it at offsets the caller supplies, with one implementation for
 * Windows and one for POSIX. A caller keeps the descriptor from openread, passes it to readat and
 * filesize, and releases it with closeread. No read depends on a current file position, so threads
 * need no lock around the shared descriptor.
 */
#include "fileread.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zc::frames {

#ifdef _WIN32

namespace {

std::string windows_error(DWORD code) {
  char text[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' ||
                   text[n - 1] == '.'))
    --n;
  if (n == 0) return "Windows error " + std::to_string(code);
  return std::string(text, n);
}

} // namespace

int openread(const std::string& path, std::string& why) {
  const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    why = std::string("cannot open: ") + std::strerror(errno);
    return -1;
  }
  struct _stat64 st;
  // The test is made on the open descriptor, so the file tested is the one later read.
  if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    why = "not a regular file";
    _close(fd);
    return -1;
  }
  return fd;
}

long long readat(int fd, char* buf, std::size_t n, long long offset, std::string& why) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  // One ReadFile takes a 32-bit count.
  const DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
  OVERLAPPED at{};
  // The 64-bit offset goes in two halves: 5 GiB, 0x140000000, becomes Offset 0x40000000 and
  // OffsetHigh 1.
  at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  DWORD got = 0;
  if (!ReadFile(h, buf, want, &got, &at)) {
    const DWORD e = GetLastError();
    // A read at the end fails with this code; it is turned into 0 bytes, the answer pread gives.
    if (e == ERROR_HANDLE_EOF) return 0;
    why = windows_error(e);
    return -1;
  }
  return got;
}

long long filesize(int fd) {
  struct _stat64 st;
  return _fstat64(fd, &st) == 0 ? st.st_size : -1;
}

void closeread(int fd) { _close(fd); }

#else

int openread(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot open: ") + std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

long long readat(int fd, char* buf, std::size_t n, long long offset, std::string& why) {
  for (;;) {
    const ssize_t k = ::pread(fd, buf, n, static_cast<off_t>(offset));
    if (k >= 0) return k;
    // A signal can interrupt the call before any byte is read; the same read is then made again.
    if (errno != EINTR) {
      why = std::strerror(errno);
      return -1;
    }
  }
}

long long filesize(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

void closeread(int fd) { ::close(fd); }

#endif

} // namespace zc::frames
