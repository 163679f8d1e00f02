// The IMD wire format as LAMMPS's `fix imd` speaks it (protocol versions 2
// and 3): message headers, what each body holds, and the order of a frame's
// messages. Everything here is a pure function over bytes, so that whatever an
// engine sends can be checked, and fuzzed, without a socket.
//
// Every message starts with two big-endian int32, type and length. The one
// exception is the handshake, whose length field holds the protocol version
// in the engine's own byte order: that is how a client learns it. Bodies are
// in the engine's byte order both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zc {

enum ImdType : std::int32_t {
  IMD_DISCONNECT = 0, IMD_ENERGIES = 1, IMD_FCOORDS = 2, IMD_GO = 3, IMD_HANDSHAKE = 4,
  IMD_KILL = 5, IMD_MDCOMM = 6, IMD_PAUSE = 7, IMD_TRATE = 8, IMD_IOERROR = 9,
  // version 3
  IMD_SESSIONINFO = 10, IMD_RESUME = 11, IMD_TIME = 12, IMD_BOX = 13, IMD_VELOCITIES = 14,
  IMD_FORCES = 15, IMD_WAIT = 16,
};

inline constexpr std::size_t IMD_HEADERSIZE = 8;
// The most atoms a session may carry: a coordinate message is then 12 MB.
inline constexpr int IMD_MAXATOMS = 1000000;
// Bodies of the fixed-size messages.
inline constexpr std::size_t IMD_ENERGIESSIZE = 4 + 9 * 4; // int32 step, 9 float32
inline constexpr std::size_t IMD_TIMESIZE = 8 + 8 + 8;     // float64 dt, time; int64 step
inline constexpr std::size_t IMD_BOXSIZE = 9 * 4;          // float32 a, b, c
inline constexpr std::size_t IMD_SESSIONSIZE = 7;          // one byte a flag

// What the handshake established.
struct ImdSession {
  int version = 0;        // 2 or 3
  bool big = false;       // the engine writes its bodies big-endian
  int natoms = 0;         // what every per-atom message must declare
  // What each frame carries (version 3 says so; version 2 sends coordinates).
  bool time = false, energies = false, box = false, coords = true, wrapped = true;
  bool velocities = false, forces = false;
};

// One frame as received: positions in the engine's order (ascending atom ID)
// and length unit (A in metal units); the rest only when the session has it.
struct ImdFrame {
  std::vector<float> x;    // 3 natoms
  std::vector<float> v, f; // 3 natoms, or empty
  bool has_time = false, has_box = false;
  double dt = 0, time = 0;
  std::int64_t step = 0;
  float box[9] = {};       // a = (xprd, 0, 0), b = (xy, yprd, 0), c = (xz, yz, zprd)
  long number = 0;         // frames received before this one
};

// Sizes the per-atom arrays of a frame for a session: done once, before any
// message arrives, so that no message makes anything grow.
void imd_shape(const ImdSession& s, ImdFrame& f);

// The handshake's header: the version (2 or 3) and the engine's byte order.
bool imd_handshake(const unsigned char* header, ImdSession& s, std::string& why);

struct ImdHeader {
  std::int32_t type = 0, length = 0;
  std::size_t body = 0; // bytes that follow
};

// A later message's header, checked against the session: a type the engine
// may send, the length its type allows (per-atom messages declare exactly
// natoms) and the body size that follows. SESSIONINFO is allowed only when
// sessioninfo is true (right after a version 3 handshake).
bool imd_header(const unsigned char* header, const ImdSession& s, bool sessioninfo, ImdHeader& h,
                std::string& why);

// The flags of a SESSIONINFO body into the session.
bool imd_sessioninfo(const unsigned char* body, std::size_t n, ImdSession& s, std::string& why);

// Which of a frame's messages has arrived: the engine sends them in a fixed
// order, and a frame is whole after the last one its session carries.
struct ImdAssembly {
  int next = 0; // index into the session's order
};

enum class ImdPart { Part, Frame, Error };

// One message of a frame (its header from imd_header, its body whole) into
// the frame being received. Frame when the frame is complete.
ImdPart imd_message(const ImdSession& s, ImdAssembly& a, const ImdHeader& h,
                    const unsigned char* body, ImdFrame& f, std::string& why);

// The most body bytes a message of this session can have.
std::size_t imd_maxbody(const ImdSession& s);

const char* imd_typename(std::int32_t type);

// Messages to the engine, whole: header and body in the session's order.
void imd_put_header(unsigned char* out, std::int32_t type, std::int32_t length);
std::vector<unsigned char> imd_simple(std::int32_t type, std::int32_t length);
// MDCOMM: n indices then 3n forces, in the engine's byte order.
std::vector<unsigned char> imd_mdcomm(const ImdSession& s, const int* index, const float* force,
                                      int n);

} // namespace zc
