/*
 * Splits the text of a frame's atom lines at line ends into as many as eight parts, counts the
 * lines of the parts, and from the counts numbers the first atom of each. The parts are then
 * parsed side by side, writing straight into the frame's shared arrays; no two parts share an atom
 * index, so those writes need no lock. Kinds come from one shared table behind a small cache per
 * part. Putting the atoms in id order is a separate pass for after the parse.
 */
#include "atoms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "framelimits.h"

namespace zc::frames {

namespace {

// Below this many lines one thread parses faster than several start.
constexpr long long kSplitLines = 20000;
constexpr int kThreadsMax = 8;

struct Fault {
  long long line = -1; // atom line from 0; -1: none
  std::string what;
};

// A few kinds seen last, so that most lines take no lock.
struct KindCache {
  // These view the strings in keep, so a cache must not be copied or moved: the views would still
  // point into the old one.
  std::string_view name[4];
  int type[4] = {0, 0, 0, 0}, id[4] = {-1, -1, -1, -1};
  std::string keep[4]; // the names, owned
  int next = 0;
};

// Looks through the four cached kinds, then asks the shared table. A new kind replaces the slots
// in turn, whatever their use, and a refusal (-1) is not cached.
int kindof(const AtomSink& s, KindCache& c, std::string_view name, int type) {
  for (int k = 0; k < 4; ++k)
    if (c.id[k] >= 0 && c.type[k] == type && c.name[k] == name) return c.id[k];
  const int id = s.kinds->find(name, type);
  if (id < 0) return -1;
  const int k = c.next;
  c.next = (c.next + 1) % 4;
  c.keep[k] = std::string(name);
  // Set again after each assignment to keep[k], which may move the characters.
  c.name[k] = c.keep[k];
  c.type[k] = type;
  c.id[k] = id;
  return id;
}

// Accepts printable ASCII without the space. Bytes from 128 up fail whether char is signed or not.
bool species_ok(std::string_view t) {
  if (t.empty() || t.size() > static_cast<std::size_t>(NAMEMAX)) return false;
  for (char c : t)
    if (!(c > 32 && c < 127)) return false;
  return true;
}

// Parses one line into entry a. On a fault it fills f.what and leaves f.line to part(); fields
// stored before the fault stay written.
bool one(const AtomSink& s, std::string_view line, long long a, KindCache& cache, Fault& f) {
  const Layout& L = s.h->layout;
  std::string_view tok[TOKENSMAX];
  int n;
  if (!split(line, tok, TOKENSMAX, n) || (L.loose ? n < L.ntokens : n != L.ntokens)) {
    f.what = std::to_string(n) + " columns where the header asks for " +
             std::to_string(L.ntokens) + (L.loose ? " or more" : "");
    return false;
  }
  double p[3];
  for (int k = 0; k < 3; ++k) {
    if (!tonumber(tok[L.pos[k]], p[k]) || !std::isfinite(p[k])) {
      f.what = "the coordinate \"" + shown(tok[L.pos[k]]) + "\" is not a finite number";
      return false;
    }
  }
  if (L.scaled) {
    // All three fractions enter each coordinate, so they are copied before p is overwritten.
    const double u[3] = {p[0], p[1], p[2]};
    for (int k = 0; k < 3; ++k)
      p[k] = s.h->origin[k] + u[0] * s.h->edge[0][k] + u[1] * s.h->edge[1][k] +
             u[2] * s.h->edge[2][k];
  }
  for (int k = 0; k < 3; ++k) {
    // Negated so that a NaN fails too, and tested as a double, before the narrowing to float.
    if (!(std::fabs(p[k]) <= COORDMAX)) {
      f.what = "a coordinate beyond " + std::to_string(static_cast<long long>(COORDMAX)) + " A";
      return false;
    }
    s.f->pos[3 * a + k] = static_cast<float>(p[k]);
  }
  long long type = 0;
  if (L.type >= 0 && (!toint(tok[L.type], type) || type < 0 || type > 1000000)) {
    f.what = "the type \"" + shown(tok[L.type]) + "\" is not a number from 0 to 1000000";
    return false;
  }
  // Without a species column the type's own text is the name, so type 2 is called "2"; with
  // neither column the name becomes "X".
  std::string_view name = L.species >= 0 ? tok[L.species] : tok[L.type >= 0 ? L.type : 0];
  if (L.species < 0 && L.type < 0) name = "X";
  if (!species_ok(name)) {
    f.what = "the species \"" + shown(name) + "\" is not a name of 1 to " +
             std::to_string(NAMEMAX) + " characters";
    return false;
  }
  const int kind = kindof(s, cache, name, static_cast<int>(type));
  if (kind < 0) {
    f.what = "more than " + std::to_string(KINDSMAX) + " species and types";
    return false;
  }
  s.f->kind[a] = static_cast<std::uint8_t>(kind);
  if (L.id >= 0) {
    long long id;
    if (!toint(tok[L.id], id)) {
      f.what = "the id \"" + shown(tok[L.id]) + "\" is not a number";
      return false;
    }
    s.f->id[a] = id;
  }
  if (s.quantity >= 0) {
    const Quantity& q = L.quantities[s.quantity];
    // Three columns give the length of the vector, so 3 4 0 is stored as 5; one column is stored
    // as it is.
    double sum = 0.0, v = 0.0;
    bool ok = true;
    for (int k = 0; k < q.width; ++k) {
      ok = ok && tonumber(tok[q.token[k]], v);
      sum += q.width == 3 ? v * v : v;
    }
    const double out = q.width == 3 ? std::sqrt(sum) : sum;
    // A value that is not a finite number colours nothing; it stops no frame.
    s.f->value[a] = ok && std::isfinite(out) ? static_cast<float>(out) : NAN;
  }
  return true;
}

// Numbers its lines from first and stops at its first fault. An empty line counts as an atom line,
// and so is refused by the column check rather than skipped.
void part(const AtomSink& s, const char* b, const char* e, long long first, Fault& f) {
  KindCache cache;
  long long a = first;
  while (b < e) {
    const char* nl = static_cast<const char*>(std::memchr(b, '\n', e - b));
    const char* end = nl ? nl : e;
    std::string_view line(b, end - b);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!one(s, line, a, cache, f)) {
      f.line = a;
      return;
    }
    ++a;
    b = nl ? nl + 1 : e;
  }
}

} // namespace

// The count only decides whether to use threads. Atom indices come from the line ends, so the
// range must hold no more lines than the arrays have room for.
bool parseatoms(const AtomSink& s, const char* b, const char* e, long long first, long long count,
                std::string& err) {
  int nt = 1;
  if (count >= kSplitLines) {
    const unsigned hw = std::thread::hardware_concurrency();
    nt = static_cast<int>(std::min<unsigned>(hw ? hw : 1, kThreadsMax));
  }
  std::vector<const char*> cut(nt + 1);
  cut[0] = b;
  cut[nt] = e;
  for (int t = 1; t < nt; ++t) {
    // An even share of the bytes, moved on to the next line start. After a very long line the
    // share can fall behind the previous cut; it is then held there, and a part may be empty.
    const char* p = b + (e - b) * t / nt;
    if (p < cut[t - 1]) p = cut[t - 1];
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', e - p));
    cut[t] = nl ? nl + 1 : e;
  }
  // Each part's lines counted side by side (a line ends in '\n' or the run),
  // which numbers every part's first line.
  std::vector<long long> counted(nt, 0);
  auto lines = [&](int t) {
    const char* b0 = cut[t];
    const char* e0 = cut[t + 1];
    // Must agree with how part() steps through lines, or the parts' indices would overlap or leave
    // gaps.
    counted[t] = std::count(b0, e0, '\n') + (e0 > b0 && e0[-1] != '\n' ? 1 : 0);
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < nt; ++t) threads.emplace_back(lines, t);
  lines(0);
  for (auto& th : threads) th.join();
  threads.clear();
  std::vector<long long> start(nt + 1, first);
  // Counts of 5, 4 and 6 with first = 0 give starts 0, 5 and 9.
  for (int t = 0; t < nt; ++t) start[t + 1] = start[t] + counted[t];
  std::vector<Fault> faults(nt);
  for (int t = 1; t < nt; ++t)
    threads.emplace_back(part, std::cref(s), cut[t], cut[t + 1], start[t], std::ref(faults[t]));
  part(s, cut[0], cut[1], start[0], faults[0]);
  for (auto& th : threads) th.join();
  // The parts are in file order and each stopped at its first fault, so the first one found here
  // has the lowest atom line.
  for (const Fault& f : faults)
    if (f.line >= 0) {
      err = "atom line " + std::to_string(f.line + 1) + ": " + f.what;
      return false;
    }
  return true;
}

// n ids, all within 1 to n and none repeated, are exactly 1 to n. Otherwise the frame is left as
// it was, ids included; on success the ids are dropped, since the position then tells them.
void byid(Frame& f) {
  if (f.id.empty() || f.n == 0) return;
  const long long n = f.n;
  std::vector<bool> seen(static_cast<std::size_t>(n), false);
  bool ordered = true;
  for (long long a = 0; a < n; ++a) {
    const long long id = f.id[a];
    // The range is tested first because the id indexes seen.
    if (id < 1 || id > n || seen[id - 1]) return;
    seen[id - 1] = true;
    ordered = ordered && id == a + 1;
  }
  if (ordered) {
    f.id.clear();
    return;
  }
  std::vector<float> pos(f.pos.size());
  std::vector<std::uint8_t> kind(f.kind.size());
  std::vector<float> value(f.value.size());
  for (long long a = 0; a < n; ++a) {
    // Ids 3 1 2 send the first atom to index 2, the second to 0 and the third to 1.
    const long long to = f.id[a] - 1;
    for (int k = 0; k < 3; ++k) pos[3 * to + k] = f.pos[3 * a + k];
    kind[to] = f.kind[a];
    if (!value.empty()) value[to] = f.value[a];
  }
  f.pos.swap(pos);
  f.kind.swap(kind);
  f.value.swap(value);
  f.id.clear();
}

} // namespace zc::frames
