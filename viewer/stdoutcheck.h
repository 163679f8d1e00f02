// A run whose lines on the standard output were lost (a full disk, a closed
// pipe) has not succeeded, however it ended.
#pragma once

namespace zc {

// At exit: "standard output : write error." and status -1 when a write to
// the standard output failed.
void checkstdoutatexit();

} // namespace zc
