/*
 * Serves lines from a window of the file held in buf_, whose first byte lies at file offset base_
 * and whose unread part runs from pos_ to end_. line() and lines() look for line ends there and
 * call fill() when no whole line is left. Views and pointers handed out point into the window, so
 * they hold only until the next read.
 */
#include "reader.h"

#include <cstring>

#include "fileread.h"
#include "framelimits.h"

namespace zc::frames {

Reader::Reader(int fd, long long offset) : fd_(fd), base_(offset) {}

void Reader::seek(long long offset) {
  // An offset inside the window only moves pos_ and costs no read.
  if (offset >= base_ && offset <= base_ + static_cast<long long>(end_)) {
    pos_ = static_cast<std::size_t>(offset - base_);
    return;
  }
  base_ = offset;
  pos_ = end_ = 0;
  eof_ = false;
  error_.clear();
}

// Needs fewer than LINEMAX unread bytes, which both callers check first, so there is room to read
// into. Reaching the end still returns true, so the caller looks once more and finds a last line
// with no '\n'.
bool Reader::fill() {
  if (eof_) return false;
  // A small file needs no large buffer; a long read grows one, to CHUNK.
  if (size_ < CHUNK + LINEMAX) {
    // Each fill doubles the size, from 128 KiB to 8 MiB, and the last step goes to CHUNK +
    // LINEMAX.
    const std::size_t grown = size_ == 0 ? 2 * LINEMAX : std::min(2 * size_, CHUNK + LINEMAX);
    std::unique_ptr<char[]> b(new char[grown]);
    if (end_ > pos_) std::memcpy(b.get(), buf_.get() + pos_, end_ - pos_);
    buf_ = std::move(b);
    size_ = grown;
  } else if (pos_ > 0) {
    std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
  }
  base_ += static_cast<long long>(pos_);
  end_ -= pos_;
  pos_ = 0;
  while (end_ < size_) {
    std::string why;
    const long long k = readat(fd_, buf_.get() + end_, size_ - end_,
                               base_ + static_cast<long long>(end_), why);
    if (k < 0) {
      error_ = "read failed: " + why;
      return false;
    }
    if (k == 0) {
      eof_ = true;
      break;
    }
    end_ += static_cast<std::size_t>(k);
    // One read is enough to go on with; the rest comes with the next fill.
    break;
  }
  return true;
}

bool Reader::line(std::string_view& out) {
  for (;;) {
    const char* b = buf_.get() + pos_;
    const void* nl = end_ > pos_ ? std::memchr(b, '\n', end_ - pos_) : nullptr;
    if (nl || (eof_ && end_ > pos_)) {
      const std::size_t len = nl ? static_cast<const char*>(nl) - b : end_ - pos_;
      // The line end counts toward the limit: 65535 bytes and a '\n' still pass.
      if (len + 1 > static_cast<std::size_t>(LINEMAX)) break;
      pos_ += nl ? len + 1 : len;
      out = std::string_view(b, len);
      if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
      return true;
    }
    if (end_ - pos_ >= static_cast<std::size_t>(LINEMAX)) break;
    if (eof_) return false;
    if (!fill()) return false;
  }
  error_ = "a line longer than " + std::to_string(LINEMAX) + " bytes";
  return false;
}

// If 5 lines are asked for and the buffer holds 3, run gets first 0 and count 3, then, once the
// other two are read, first 3 and count 2. A '\r' before the '\n' stays in the run. When run
// refuses, got_ and pos_ stay at the start of that run.
bool Reader::lines(long long n, const Run& run) {
  got_ = 0;
  while (got_ < n) {
    const char* b = buf_.get() + pos_;
    const char* e = buf_.get() + end_;
    const char* p = b;
    const char* last = nullptr; // end of the last whole line
    long long k = 0;
    while (k < n - got_ && p < e) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', e - p));
      if (!nl) break;
      if (nl - p + 1 > LINEMAX) {
        error_ = "a line longer than " + std::to_string(LINEMAX) + " bytes";
        return false;
      }
      p = last = nl + 1;
      ++k;
    }
    if (k == 0 && eof_ && e > b) {
      // The file's last line has no end.
      if (e - b + 1 > LINEMAX) {
        error_ = "a line longer than " + std::to_string(LINEMAX) + " bytes";
        return false;
      }
      last = e;
      k = 1;
    }
    if (k > 0) {
      if (run && !run(b, last, got_, k)) return false;
      got_ += k;
      pos_ = static_cast<std::size_t>(last - buf_.get());
      continue;
    }
    if (e - b >= LINEMAX) {
      error_ = "a line longer than " + std::to_string(LINEMAX) + " bytes";
      return false;
    }
    if (eof_ || !fill()) return false;
  }
  return true;
}

bool nextfilled(Reader& r, std::string_view& line, std::string& err, bool& end) {
  end = false;
  for (;;) {
    if (!r.line(line)) {
      if (r.eof())
        end = true;
      else
        err = r.error();
      return false;
    }
    for (char c : line)
      if (c != ' ' && c != '\t') return true;
  }
}

} // namespace zc::frames
