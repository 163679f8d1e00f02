// Text going to a file in blocks, and formatted appends to it or to a string.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace zc {

// A replicated model can be far larger than is worth holding in memory, so the
// text goes out in blocks. The first failed write ends the output: later text
// is dropped, and error() keeps the reason.
class Sink {
public:
  explicit Sink(std::FILE* f) : f_(f) {}
  Sink& operator+=(std::string_view t) {
    if (err_ != 0) return *this;
    buf_.append(t);
    if (buf_.size() >= kBlock) flush();
    return *this;
  }
  // Columns of one line, separated by spaces, and its end. A number takes the
  // shortest form that reads back as the same double: several times faster
  // than printf's %.17g, which matters for 10^7 atoms.
  Sink& col(long long i) { return put(i); }
  Sink& col(int i) { return put(i); }
  Sink& col(double x) { return put(x); }
  Sink& col(std::string_view w) {
    gap();
    buf_.append(w);
    return *this;
  }
  void end() {
    open_ = false;
    *this += "\n";
  }
  // False once any write failed.
  bool flush() {
    if (err_ == 0 && !buf_.empty()) {
      errno = 0;
      if (std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size() ||
          std::fflush(f_) != 0)
        err_ = errno != 0 ? errno : EIO;
    }
    buf_.clear();
    return err_ == 0;
  }
  bool failed() const { return err_ != 0; }
  int error() const { return err_; }

private:
  void gap() {
    if (open_) buf_ += ' ';
    open_ = true;
  }
  template <class T> Sink& put(T v) {
    char b[32];
    gap();
    buf_.append(b, std::to_chars(b, b + sizeof b, v).ptr);
    return *this;
  }
  static constexpr std::size_t kBlock = 1 << 20;
  std::FILE* f_;
  std::string buf_;
  bool open_ = false; // a line of columns is under way
  int err_ = 0;
};

std::string vformat(const char* fmt, va_list ap);

template <class Out> void add(Out& o, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
template <class Out> void add(Out& o, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  o += vformat(fmt, ap);
  va_end(ap);
}

} // namespace zc
