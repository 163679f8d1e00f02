/*
 * Turns the bytes of an engine's messages into checked headers, session flags and frames, and
 * builds the messages that go back. A client passes the first header to imd_handshake, which fixes
 * the version and byte order the later calls depend on; version 3 then adds its flags through
 * imd_sessioninfo. With natoms set by the caller, imd_shape sizes a frame, and each message goes
 * through imd_header and then imd_message. ImdSession carries the agreed facts between these
 * calls, ImdAssembly the place within the current frame. A refusal returns false or Error with the
 * reason in why.
 */
#include "imdwire.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace zc {

namespace {

std::uint32_t be32(const unsigned char* p) {
  // Each byte is widened before the shift; as a plain int, a byte of 128 or more shifted by 24
  // would run into the sign bit.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

std::uint32_t le32(const unsigned char* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
         std::uint32_t{p[0]};
}

std::uint32_t load32(const unsigned char* p, bool big) { return big ? be32(p) : le32(p); }

std::uint64_t load64(const unsigned char* p, bool big) {
  const std::uint64_t a = load32(p, big), b = load32(p + 4, big);
  // The byte order also decides which half comes first: the bytes 0 0 0 0 0 0 0 1 give a = 0 and b
  // = 1, hence 1, when big-endian.
  return big ? (a << 32) | b : (b << 32) | a;
}

void store32(unsigned char* p, std::uint32_t v, bool big) {
  for (int k = 0; k < 4; ++k) {
    // For v = 0x01020304 big-endian uses the shifts 24, 16, 8, 0 and writes 1 2 3 4; little-endian
    // writes 4 3 2 1. The host's own order plays no part.
    const int shift = big ? 24 - 8 * k : 8 * k;
    p[k] = static_cast<unsigned char>(v >> shift);
  }
}

// Text beyond 199 characters is cut off, not overrun.
template <typename... A> std::string say(const char* fmt, A... a) {
  char line[200];
  std::snprintf(line, sizeof line, fmt, a...);
  return line;
}

// The order in which a frame's messages come; the session says which.
int order(const ImdSession& s, std::int32_t* out) {
  // out needs room for six entries. A version 3 session with time, coordinates and forces gives
  // TIME, FCOORDS, FORCES and returns 3; wrapped has no message of its own.
  int n = 0;
  if (s.version < 3) {
    out[n++] = IMD_FCOORDS;
    return n;
  }
  if (s.time) out[n++] = IMD_TIME;
  if (s.energies) out[n++] = IMD_ENERGIES;
  if (s.box) out[n++] = IMD_BOX;
  if (s.coords) out[n++] = IMD_FCOORDS;
  if (s.velocities) out[n++] = IMD_VELOCITIES;
  if (s.forces) out[n++] = IMD_FORCES;
  return n;
}

// 3 natoms float32 into out, each finite.
bool atoms(const unsigned char* body, const ImdSession& s, std::vector<float>& out, const char* what,
           std::string& why) {
  const std::size_t n = 3 * static_cast<std::size_t>(s.natoms);
  // The loop below writes by index and never grows out, so imd_shape must have run for this same
  // session.
  if (out.size() != n) {
    why = "the frame was not shaped for the session";
    return false;
  }
  for (std::size_t k = 0; k < n; ++k) {
    // Tested before it is stored, but the values before a bad one are already in out: after a
    // refusal the frame mixes old and new numbers and must not be used.
    const float v = std::bit_cast<float>(load32(body + 4 * k, s.big));
    if (!std::isfinite(v)) {
      // Atoms are counted from 1 in the text: k = 7 is the y of atom 3.
      why = say("the engine sent a non-finite %s (atom %zu of %d)", what, k / 3 + 1, s.natoms);
      return false;
    }
    out[k] = v;
  }
  return true;
}

} // namespace

// Call it once natoms and the flags are final. The conditions for v and f match those in order(),
// so an array is filled exactly when its message can fall due.
void imd_shape(const ImdSession& s, ImdFrame& f) {
  const std::size_t n = 3 * static_cast<std::size_t>(s.natoms);
  f.x.assign(n, 0.0f);
  f.v.assign(s.version >= 3 && s.velocities ? n : 0, 0.0f);
  f.f.assign(s.version >= 3 && s.forces ? n : 0, 0.0f);
  f.has_time = s.version >= 3 && s.time;
  f.has_box = s.version >= 3 && s.box;
}

bool imd_handshake(const unsigned char* header, ImdSession& s, std::string& why) {
  const std::uint32_t type = be32(header);
  if (type != IMD_HANDSHAKE) {
    why = say("the engine's first message is %s, not a handshake",
              imd_typename(static_cast<std::int32_t>(type)));
    return false;
  }
  // The length field is read both ways and the reading that gives 2 or 3 tells the byte order. The
  // bytes 0 0 0 2 are 2 big-endian but 33554432 little-endian, so both readings cannot fit at
  // once.
  const std::uint32_t big = be32(header + 4), little = le32(header + 4);
  if (big == 2 || big == 3) {
    s.version = static_cast<int>(big);
    s.big = true;
  } else if (little == 2 || little == 3) {
    s.version = static_cast<int>(little);
    s.big = false;
  } else {
    why = say("the engine speaks protocol version %d (2 and 3 are known)",
              static_cast<std::int32_t>(big));
    return false;
  }
  // Version 2 says nothing else about its frames.
  s.time = s.energies = s.box = s.velocities = s.forces = false;
  // For version 3 these values hold only until imd_sessioninfo overwrites all seven flags.
  s.coords = s.wrapped = true;
  return true;
}

bool imd_header(const unsigned char* header, const ImdSession& s, bool sessioninfo, ImdHeader& h,
                std::string& why) {
  h.type = static_cast<std::int32_t>(be32(header));
  h.length = static_cast<std::int32_t>(be32(header + 4));
  h.body = 0;
  const bool v3 = s.version >= 3;
  // For messages of fixed size the body size comes from our constants, and the engine's length
  // must be exactly 1, so a wrong length cannot set how much is read.
  auto fixed = [&](std::size_t size) {
    if (h.length != 1) {
      why = say("the engine's %s message declares length %d, not 1", imd_typename(h.type), h.length);
      return false;
    }
    h.body = size;
    return true;
  };
  // A case that breaks ends in the common refusal below the switch; accepted messages return from
  // inside it. Whether the session's flags include the type, and whether it is due now, is left to
  // imd_message.
  switch (h.type) {
  case IMD_SESSIONINFO:
    if (!sessioninfo) break;
    if (h.length != static_cast<std::int32_t>(IMD_SESSIONSIZE)) {
      why = say("the engine's session information declares %d flags, not %zu", h.length,
                IMD_SESSIONSIZE);
      return false;
    }
    h.body = IMD_SESSIONSIZE;
    return true;
  case IMD_ENERGIES:
    if (sessioninfo) break;
    return fixed(IMD_ENERGIESSIZE);
  case IMD_TIME:
    if (!v3 || sessioninfo) break;
    return fixed(IMD_TIMESIZE);
  case IMD_BOX:
    if (!v3 || sessioninfo) break;
    return fixed(IMD_BOXSIZE);
  case IMD_VELOCITIES:
  case IMD_FORCES:
    if (!v3) break;
    [[fallthrough]];
  case IMD_FCOORDS:
    if (sessioninfo) break;
    // Equality also rejects negative and oversized counts before any size is computed from them.
    if (h.length != s.natoms) {
      why = say("the engine's %s message declares %d atoms; the model has %d", imd_typename(h.type),
                h.length, s.natoms);
      return false;
    }
    // The length counts atoms, not bytes: three float32 each, so 1000 atoms make 12000 bytes.
    h.body = 12 * static_cast<std::size_t>(s.natoms);
    return true;
  default: break;
  }
  why = say("the engine sent %s (type %d) where %s", imd_typename(h.type), h.type,
            sessioninfo ? "its session information was due" : "no such message is due");
  return false;
}

bool imd_sessioninfo(const unsigned char* body, std::size_t n, ImdSession& s, std::string& why) {
  if (n != IMD_SESSIONSIZE) {
    why = "the engine's session information is cut short";
    return false;
  }
  // The array's order is the order of the flags on the wire, so it must not be rearranged. Any
  // nonzero byte counts as true.
  bool* flag[IMD_SESSIONSIZE] = {&s.time, &s.energies, &s.box, &s.coords, &s.wrapped, &s.velocities, &s.forces};
  for (std::size_t k = 0; k < IMD_SESSIONSIZE; ++k) *flag[k] = body[k] != 0;
  // Requiring coordinates also ensures that every accepted session has at least one message per
  // frame. The flags are already overwritten when this refuses.
  if (!s.coords) {
    why = "the engine's session sends no coordinates";
    return false;
  }
  return true;
}

ImdPart imd_message(const ImdSession& s, ImdAssembly& a, const ImdHeader& h,
                    const unsigned char* body, ImdFrame& f, std::string& why) {
  // Six is the most that order() writes. body must hold the h.body bytes that imd_header worked
  // out, since its length is not checked again here.
  std::int32_t due[6];
  const int parts = order(s, due);
  // Version 2 engines (NAMD's, say) may send energies before coordinates.
  if (s.version < 3 && h.type == IMD_ENERGIES) return ImdPart::Part;
  // With TIME and FCOORDS in the session and a.next at 0, an FCOORDS is refused because TIME was
  // due. A missing, repeated or unannounced message is caught in this way, and a.next stays where
  // it was.
  if (a.next >= parts || h.type != due[a.next]) {
    why = say("the engine sent %s where %s was due", imd_typename(h.type),
              imd_typename(due[a.next < parts ? a.next : 0]));
    return ImdPart::Error;
  }
  switch (h.type) {
  case IMD_TIME: {
    const double dt = std::bit_cast<double>(load64(body, s.big));
    const double time = std::bit_cast<double>(load64(body + 8, s.big));
    // Both are checked before either is stored, so a refused time leaves the frame's old one
    // whole.
    if (!std::isfinite(dt) || !std::isfinite(time)) {
      why = "the engine sent a non-finite time";
      return ImdPart::Error;
    }
    f.dt = dt;
    f.time = time;
    f.step = static_cast<std::int64_t>(load64(body + 16, s.big));
    break;
  }
  case IMD_BOX:
    for (int k = 0; k < 9; ++k) {
      const float v = std::bit_cast<float>(load32(body + 4 * k, s.big));
      if (!std::isfinite(v)) {
        why = "the engine sent a non-finite box";
        return ImdPart::Error;
      }
      f.box[k] = v;
    }
    break;
  case IMD_FCOORDS:
    if (!atoms(body, s, f.x, "coordinate", why)) return ImdPart::Error;
    break;
  case IMD_VELOCITIES:
    if (!atoms(body, s, f.v, "velocity", why)) return ImdPart::Error;
    break;
  case IMD_FORCES:
    if (!atoms(body, s, f.f, "force", why)) return ImdPart::Error;
    break;
  default: break; // energies: read and dropped
  }
  // With three messages a.next goes 0, 1, 2; the third completes the frame and sets it back to 0
  // for the next. The caller must take what it needs from f before passing on more messages, which
  // overwrite it.
  if (++a.next < parts) return ImdPart::Part;
  a.next = 0;
  return ImdPart::Frame;
}

std::size_t imd_maxbody(const ImdSession& s) {
  const std::size_t atoms = 12 * static_cast<std::size_t>(s.natoms);
  // Energies, at 40 bytes, are the largest fixed body, so they decide for small models: 3 atoms
  // need only 36 bytes, 4 need 48.
  return atoms > IMD_ENERGIESSIZE ? atoms : IMD_ENERGIESSIZE;
}

const char* imd_typename(std::int32_t type) {
  // Indexed by the ImdType value, so a new type needs its name at the same position and the bound
  // below moved. Types straight off the wire arrive here, hence the range check.
  static const char* const names[] = {"DISCONNECT", "ENERGIES", "FCOORDS",     "GO",     "HANDSHAKE",
                                      "KILL",       "MDCOMM",   "PAUSE",       "TRATE",  "IOERROR",
                                      "SESSIONINFO", "RESUME",  "TIME",        "BOX",    "VELOCITIES",
                                      "FORCES",     "WAIT"};
  if (type < 0 || type > IMD_WAIT) return "an unknown type";
  return names[type];
}

void imd_put_header(unsigned char* out, std::int32_t type, std::int32_t length) {
  // Headers are big-endian whatever the session's order; only bodies follow s.big.
  store32(out, static_cast<std::uint32_t>(type), true);
  store32(out + 4, static_cast<std::uint32_t>(length), true);
}

// For messages without a body; length then simply carries a value.
std::vector<unsigned char> imd_simple(std::int32_t type, std::int32_t length) {
  std::vector<unsigned char> m(IMD_HEADERSIZE);
  imd_put_header(m.data(), type, length);
  return m;
}

std::vector<unsigned char> imd_mdcomm(const ImdSession& s, const int* index, const float* force,
                                      int n) {
  // Each atom takes 4 bytes of index and 12 of force. For n = 2 that is 40 bytes: header 0 to 7,
  // indices 8 to 15, forces 16 to 39. n must not be negative, and index and force must hold n and
  // 3n values.
  std::vector<unsigned char> m(IMD_HEADERSIZE + 16 * static_cast<std::size_t>(n));
  imd_put_header(m.data(), IMD_MDCOMM, n);
  unsigned char* p = m.data() + IMD_HEADERSIZE;
  for (int k = 0; k < n; ++k, p += 4) store32(p, static_cast<std::uint32_t>(index[k]), s.big);
  for (int k = 0; k < 3 * n; ++k, p += 4) store32(p, std::bit_cast<std::uint32_t>(force[k]), s.big);
  return m;
}

} // namespace zc
