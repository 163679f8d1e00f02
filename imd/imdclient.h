// A client of an IMD engine (LAMMPS's `fix imd`): connects, takes the
// handshake, starts the engine, and keeps the newest frame it sends, read on a
// thread of its own so that the engine never waits on the caller; the caller
// takes copies of that frame and sends forces and run commands.
//
// What the engine does with what it is sent:
// - `fix imd` listens on every interface with no authentication and does not
//   check the atom indices of MDCOMM: whoever reaches the port steers (or
//   ends) the run. This client checks its own indices; keep the port to
//   loopback, or the engine in a network of its own.
// - GO must reach the engine within about a second of its handshake, or it
//   drops the connection: open() sends it at once.
// - MDCOMM replaces the stored forces, which persist until the next one; n = 0
//   clears them, and so does DISCONNECT. Forces are in the engine's units (eV/A
//   in metal units), multiplied by the fix's fscale.
// - Version 2 applies the forces only on steps that are not multiples of the
//   transfer rate (TRATE, the fix's trate): the force acting on average is
//   (1 - 1/trate) of what is sent, none at all at trate 1. A client that wants
//   a force F sends F * trate / (trate - 1) (imd_force_scale). Version 3
//   applies them on every step, from the step after they arrive.
// - PAUSE toggles in version 2 and only pauses in version 3, where RESUME
//   continues. KILL ends the engine's whole job.
// - The 2021 engine skips a frame when the client's socket is not writable;
//   later ones block the run until it is.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imdsocket.h"
#include "imdwire.h"

namespace zc {

// How long open() waits by default to connect, and then for the whole
// handshake.
inline constexpr int IMD_CONNECT_MS = 5000;
inline constexpr int IMD_HANDSHAKE_MS = 5000;
// How long a message to the engine may wait for room in the socket.
inline constexpr int IMD_SEND_MS = 2000;
// How long close() waits, after DISCONNECT, for the engine to close its end.
inline constexpr int IMD_CLOSE_MS = 5000;

// The factor to send a force with so that the engine applies it in full on
// average: trate / (trate - 1) in version 2 (0 at trate 1, where nothing is
// applied), 1 in version 3.
double imd_force_scale(int version, int trate);

// open() and close() belong to the thread that owns the client; latest(),
// the state, the counts and the sends may be called from any thread while it
// runs. latest() copies under the lock the reader takes once a frame.
class ImdClient {
public:
  enum class State { Closed, Running, Failed };

  ImdClient() = default;
  ~ImdClient();
  ImdClient(const ImdClient&) = delete;
  ImdClient& operator=(const ImdClient&) = delete;

  // Connects to host:port (IPv4 or IPv6), takes the handshake (and, in
  // version 3, the session information) and sends GO. natoms is the count
  // every frame must declare (the model's), 1 .. IMD_MAXATOMS. False, with
  // error() set, when any of it fails.
  bool open(const std::string& host, const std::string& port, int natoms,
            int connect_ms = IMD_CONNECT_MS, int handshake_ms = IMD_HANDSHAKE_MS);
  // Sends DISCONNECT when still running and takes what the engine sends until
  // it closes its end (IMD_CLOSE_MS at most), then closes; the engine waits
  // for another client.
  void close();

  // The newest frame into out when one newer than the last one taken has
  // arrived since; out keeps its storage from call to call.
  bool latest(ImdFrame& out);

  // wake runs on the reader's thread after every frame it keeps and once as
  // it ends, without the client's lock: for a caller that sleeps until there
  // is something to take. Set it before open().
  void notify(void (*wake)()) { wake_ = wake; }

  State state() const { return state_.load(); }
  // One line: what went wrong, naming the engine.
  std::string error() const;
  const ImdSession& session() const { return session_; }
  long frames() const { return frames_.load(); }
  // Frames received in the last whole second (0 when none came for a second).
  double rate() const;

  // Forces on n atoms (indices 0 .. natoms - 1 into the frame's order, 3n
  // finite components), replacing those sent before; n = 0 clears. False,
  // with nothing sent, for anything else.
  bool send_forces(const int* index, const float* force, int n);
  bool pause();
  bool resume(); // version 3 only
  bool trate(int rate);
  bool kill();

private:
  bool fail(const std::string& why);
  bool send(const std::vector<unsigned char>& m);
  bool handshake(std::chrono::steady_clock::time_point deadline);
  void reader();
  void readframes();

  std::string where_;
  ImdSocket fd_ = IMD_NOSOCKET;
  ImdSession session_;
  std::atomic<State> state_{State::Closed};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  bool ended_ = false; // the reader has returned; guarded by mu_
  std::condition_variable ended_cv_;
  std::atomic<void (*)()> wake_{nullptr};

  mutable std::mutex mu_; // guards shared_, seen_, error_ and the rate
  ImdFrame shared_;       // the newest whole frame
  long seen_ = -1;        // number of the frame last given out
  std::string error_;
  std::atomic<long> frames_{0};
  std::chrono::steady_clock::time_point window_{}, last_{};
  long in_window_ = 0;
  double rate_ = 0;

  std::mutex send_mu_;
  ImdFrame pending_; // the frame being received, the reader's own
  std::vector<unsigned char> body_;
};

} // namespace zc
