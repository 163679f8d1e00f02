// The viewer following a running engine over IMD: zarncarbon --imd HOST:PORT [DIR].
#pragma once

namespace zc::big {

// The transmission rate the viewer asks for at every connection when the
// export's in.lmp names none, and its bounds.
inline constexpr int IMD_TRATE_START = 10;
inline constexpr int IMD_TRATE_MAX = 100000;

// Reads DIR/data.lmp, connects to the engine at host:port and shows its
// frames; never returns. A model or an engine that cannot be had at start-up
// ends the program with one line and status -1.
[[noreturn]] void imdmain(const char* hostport, const char* dir, const char* progname);

} // namespace zc::big
