// Lines of a file from a byte offset on, read in large chunks, every line
// bounded by LINEMAX: nothing a file holds makes it allocate more.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zc::frames {

class Reader {
public:
  Reader(int fd, long long offset);

  // The next line without its end (nor a '\r' before it). False at the end of
  // the file (eof() true) or on a fault (error() says which).
  bool line(std::string_view& out);
  // Hands the next n lines over in runs of whole lines: run(begin, end, first,
  // count), each line in [begin, end) ending in '\n' but maybe the file's last.
  // A null run only counts them. False when the file ends first or run says stop.
  using Run = std::function<bool(const char*, const char*, long long, long long)>;
  bool lines(long long n, const Run& run);

  // Goes on from another offset of the same file.
  void seek(long long offset);

  long long offset() const { return base_ + static_cast<long long>(pos_); }
  bool eof() const { return eof_ && pos_ == end_; }
  const std::string& error() const { return error_; }
  long long got() const { return got_; } // lines the last lines() call found

private:
  bool fill();

  int fd_;
  long long base_; // file offset of buf_[0]
  std::unique_ptr<char[]> buf_;
  std::size_t size_ = 0; // of buf_: grows from a few lines to CHUNK as the reading goes on
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  long long got_ = 0;
  std::string error_;
};

// The next line holding more than blanks: false at the end of the file (end
// set) or on a fault (err set). Frames may be parted by blank lines.
bool nextfilled(Reader& r, std::string_view& line, std::string& err, bool& end);

} // namespace zc::frames
