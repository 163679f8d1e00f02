/*
 * Runs one engine connection on two threads: the caller's, which opens, sends and closes, and a
 * reader that open() starts once the handshake is done and GO has gone out. The reader assembles
 * messages into pending_ without a lock and swaps each whole frame into shared_ under mu_, where
 * latest() copies it. Failures on either thread go through fail(), which ends sending by leaving
 * the Running state. The socket must outlive the reader, so close() shuts it down, joins the
 * thread and only then closes it.
 */
#include "imdclient.h"

#include <cmath>

namespace zc {

namespace {

using Clock = ImdClock;

} // namespace

// In version 2 at trate 5 the forces act on 4 steps of 5, so 5 / 4 = 1.25 restores the average.
// The test for trate below 2 also keeps the divisor from being 0.
double imd_force_scale(int version, int trate) {
  if (version >= 3) return 1.0;
  if (trate < 2) return 0.0;
  return static_cast<double>(trate) / (trate - 1);
}

ImdClient::~ImdClient() { close(); }

// Returns false in every case, so callers can return its result directly. The first failure is
// kept, and none is recorded once stopping_ is set. It locks mu_, so the caller must not hold it.
bool ImdClient::fail(const std::string& why) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stopping_.load() || state_.load() == State::Failed) return false;
  error_ = where_ + " : " + why;
  state_ = State::Failed;
  return false;
}

std::string ImdClient::error() const {
  std::lock_guard<std::mutex> lock(mu_);
  return error_;
}

bool ImdClient::open(const std::string& host, const std::string& port, int natoms, int connect_ms,
                     int handshake_ms) {
  // Joins any earlier reader before the fields it uses are reset.
  close();
  where_ = host + ":" + port;
  {
    std::lock_guard<std::mutex> lock(mu_);
    error_.clear();
    // Frames are numbered from 0, so -1 matches none of them.
    seen_ = -1;
    in_window_ = 0;
    rate_ = 0;
    window_ = last_ = Clock::time_point{};
  }
  frames_ = 0;
  // fail() records nothing while stopping_ or Failed holds, so both are cleared before the first
  // check that may call it.
  stopping_ = false;
  state_ = State::Closed;
  if (natoms < 1 || natoms > IMD_MAXATOMS)
    return fail("the model's " + std::to_string(natoms) + " atoms are outside 1 .. " +
                  std::to_string(IMD_MAXATOMS));

  std::string why;
  fd_ = imd_connect(host, port, Clock::now() + std::chrono::milliseconds(connect_ms), IMD_SEND_MS,
                    why);
  if (fd_ == IMD_NOSOCKET) return fail(why);

  session_ = ImdSession{};
  session_.natoms = natoms;
  if (!handshake(Clock::now() + std::chrono::milliseconds(handshake_ms))) {
    imd_closesocket(fd_);
    fd_ = IMD_NOSOCKET;
    return false;
  }
  // Everything a frame needs, sized by the caller's count before any frame.
  imd_shape(session_, pending_);
  // Both frames get the shape because the reader swaps them.
  imd_shape(session_, shared_);
  body_.assign(imd_maxbody(session_), 0);
  // send() refuses in any other state, so this comes before GO.
  state_ = State::Running;
  if (!send(imd_simple(IMD_GO, 0))) {
    imd_closesocket(fd_);
    fd_ = IMD_NOSOCKET;
    return false;
  }
  ended_ = false;
  thread_ = std::thread([this] {
    reader();
    std::lock_guard<std::mutex> lock(mu_);
    ended_ = true;
    ended_cv_.notify_all();
  });
  return true;
}

// One deadline covers all the reads together, not each in turn.
bool ImdClient::handshake(Clock::time_point deadline) {
  bool timed_out;
  std::string err;
  // Reads a whole header or body of the handshake, or says why not.
  auto take = [&](unsigned char* p, std::size_t n, const char* what) {
    if (imd_recvall(fd_, p, n, &deadline, timed_out, err) == n) return true;
    if (timed_out) return fail(std::string("no ") + what + " within the handshake timeout");
    if (!err.empty()) return fail(err + " while waiting for the " + what);
    return fail(std::string("the engine closed the connection before its ") + what);
  };
  unsigned char h[IMD_HEADERSIZE];
  std::string why;
  if (!take(h, sizeof h, "handshake")) return false;
  // Kept aside so that the caller's count stands whatever imd_handshake puts in the session.
  const int natoms = session_.natoms;
  if (!imd_handshake(h, session_, why)) return fail(why);
  session_.natoms = natoms;
  if (session_.version < 3) return true;
  ImdHeader hd;
  unsigned char flags[IMD_SESSIONSIZE];
  if (!take(h, sizeof h, "session information")) return false;
  if (!imd_header(h, session_, true, hd, why)) return fail(why);
  if (!take(flags, hd.body, "session information")) return false;
  if (!imd_sessioninfo(flags, hd.body, session_, why)) return fail(why);
  return true;
}

void ImdClient::reader() {
  readframes();
  if (auto w = wake_.load()) w();
}

void ImdClient::readframes() {
  ImdAssembly assembly;
  unsigned char h[IMD_HEADERSIZE];
  bool timed_out;
  std::string err;
  std::string why;
  for (;;) {
    // With no deadline this blocks between frames; the shutdown in close() is what ends it.
    const std::size_t got = imd_recvall(fd_, h, sizeof h, nullptr, timed_out, err);
    if (got != sizeof h) {
      if (!err.empty())
        fail(err);
      else if (got > 0 || assembly.next > 0)
        fail("the engine closed the connection in the middle of a frame");
      else
        fail("the engine closed the connection");
      return;
    }
    ImdHeader hd;
    if (!imd_header(h, session_, false, hd, why)) {
      fail(why);
      return;
    }
    if (imd_recvall(fd_, body_.data(), hd.body, nullptr, timed_out, err) != hd.body) {
      fail(!err.empty() ? err
                        : std::string("the engine closed the connection in the middle of its ") +
                              imd_typename(hd.type) + " message");
      return;
    }
    const ImdPart part = imd_message(session_, assembly, hd, body_.data(), pending_, why);
    if (part == ImdPart::Error) {
      fail(why);
      return;
    }
    if (part != ImdPart::Frame) continue;
    const auto now = Clock::now();
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The count before the increment: the first frame is 0. Swapping instead of copying keeps
      // the lock short and gives the reader the old storage to refill.
      pending_.number = frames_.load();
      std::swap(pending_, shared_);
      ++frames_;
      if (in_window_ == 0 && window_ == Clock::time_point{}) window_ = now;
      ++in_window_;
      last_ = now;
      // A window closes on the first frame at least 1 s after it opened: 3 frames counted over 1.2
      // s give 2.5 per second.
      const double span = std::chrono::duration<double>(now - window_).count();
      if (span >= 1.0) {
        rate_ = in_window_ / span;
        window_ = now;
        in_window_ = 0;
      }
    }
    // Called after mu_ is released, so wake may itself call latest().
    if (auto w = wake_.load()) w();
  }
}

// Frames that arrive between two calls are replaced and never given out.
bool ImdClient::latest(ImdFrame& out) {
  std::lock_guard<std::mutex> lock(mu_);
  if (frames_.load() == 0 || shared_.number == seen_) return false;
  out = shared_;
  seen_ = shared_.number;
  return true;
}

double ImdClient::rate() const {
  std::lock_guard<std::mutex> lock(mu_);
  // rate_ changes only when a frame arrives, so a stalled engine has to be noticed here.
  if (last_ == Clock::time_point{} || Clock::now() - last_ > std::chrono::seconds(1)) return 0;
  return rate_;
}

// send_mu_ keeps messages from different threads from interleaving. fail() takes mu_ inside it, so
// send() must not be called with mu_ held.
bool ImdClient::send(const std::vector<unsigned char>& m) {
  std::lock_guard<std::mutex> lock(send_mu_);
  if (state_.load() != State::Running) return false;
  std::string why;
  switch (imd_sendall(fd_, m.data(), m.size(), why)) {
  case ImdSent::Whole: return true;
  case ImdSent::TimedOut:
    return fail("the engine took no message for " + std::to_string(IMD_SEND_MS / 1000) + " s");
  case ImdSent::Failed: break;
  }
  return fail(why);
}

// Everything is checked before the message is built, so a bad entry leaves the earlier forces in
// place.
bool ImdClient::send_forces(const int* index, const float* force, int n) {
  if (n < 0 || n > session_.natoms) return false;
  for (int k = 0; k < n; ++k)
    if (index[k] < 0 || index[k] >= session_.natoms) return false;
  for (int k = 0; k < 3 * n; ++k)
    if (!std::isfinite(force[k])) return false;
  return send(imd_mdcomm(session_, index, force, n));
}

bool ImdClient::pause() { return send(imd_simple(IMD_PAUSE, 0)); }

bool ImdClient::resume() { return session_.version >= 3 && send(imd_simple(IMD_RESUME, 0)); }

bool ImdClient::trate(int rate) { return rate > 0 && send(imd_simple(IMD_TRATE, rate)); }

bool ImdClient::kill() {
  // The engine ends at once: its going is no failure.
  stopping_ = true;
  const bool sent = send(imd_simple(IMD_KILL, 0));
  // This also lets close() skip its wait for the reader.
  if (state_.load() == State::Running) state_ = State::Closed; // no DISCONNECT after it
  close();
  return sent;
}

void ImdClient::close() {
  if (fd_ == IMD_NOSOCKET) return;
  // The engine may close as soon as it has read DISCONNECT.
  stopping_ = true;
  if (state_.load() == State::Running && send(imd_simple(IMD_DISCONNECT, 0))) {
    // Closing with bytes unread resets the connection, and an engine in the
    // middle of writing a frame then ends on the broken pipe (LAMMPS does):
    // the reader goes on taking them until the engine has read DISCONNECT
    // and closed its end.
    std::unique_lock<std::mutex> lock(mu_);
    // The wait releases mu_, which the reader needs to store frames and to set ended_.
    ended_cv_.wait_for(lock, std::chrono::milliseconds(IMD_CLOSE_MS), [this] { return ended_; });
  }
  imd_shutdown(fd_);
  if (thread_.joinable()) thread_.join();
  imd_closesocket(fd_);
  fd_ = IMD_NOSOCKET;
  // Failed is left as it is, so the reason can still be read after closing.
  if (state_.load() == State::Running) state_ = State::Closed;
}

} // namespace zc
