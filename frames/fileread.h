// A trajectory file opened for reads at given offsets, from several threads
// at once and past 4 GB: pread on POSIX, ReadFile at an OVERLAPPED offset on
// Win32. The descriptor is the C runtime's on both.
#pragma once

#include <cstddef>
#include <string>

namespace zc::frames {

// The regular file at path opened for reading, or -1 with why ("cannot open:
// ...", "not a regular file").
int openread(const std::string& path, std::string& why);
// Up to n bytes at offset into buf: the count, 0 at the end of the file, -1
// with why on a fault.
long long readat(int fd, char* buf, std::size_t n, long long offset, std::string& why);
// The file's size now, -1 when it cannot be had.
long long filesize(int fd);
void closeread(int fd);

} // namespace zc::frames
