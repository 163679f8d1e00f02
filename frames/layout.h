// What a frame's header says: the atom count, the cell, the step and time,
// and which token of an atom line holds what. Both formats fill the same form.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "reader.h"

namespace zc::frames {

// A per-atom quantity that can colour the atoms: one column, or the length
// of a vector of three.
struct Quantity {
  std::string name;
  int token[3] = {-1, -1, -1};
  int width = 1; // 1 or 3
};

struct Layout {
  int ntokens = 0;    // tokens per atom line
  bool loose = false; // more tokens allowed (plain XYZ)
  int pos[3] = {-1, -1, -1};
  bool scaled = false; // positions as fractions of the cell vectors
  int species = -1, type = -1, id = -1;
  std::vector<Quantity> quantities;
};

struct Header {
  long long n = 0;
  long long step = -1;
  double time = std::numeric_limits<double>::quiet_NaN();
  bool cell = false;
  double origin[3] = {0, 0, 0};
  double edge[3][3] = {};
  Layout layout;
};

enum class Format { ExtXYZ, LammpsDump };

// Reads one frame's header at the reader's place. False with end set when the
// file holds nothing more (blank lines at most); false with err set when the
// header is malformed.
bool xyzheader(Reader& r, Header& h, std::string& err, bool& end);
bool dumpheader(Reader& r, Header& h, std::string& err, bool& end);

inline bool readheader(Format f, Reader& r, Header& h, std::string& err, bool& end) {
  return f == Format::ExtXYZ ? xyzheader(r, h, err, end) : dumpheader(r, h, err, end);
}

// Number parsing shared by the headers and the atom lines: the whole token,
// C locale, no surrounding space; a leading '+' is taken.
bool tonumber(std::string_view t, double& v);
bool toint(std::string_view t, long long& v);
// Splits at blanks and tabs; false when there are more than max tokens.
bool split(std::string_view line, std::string_view* tok, int max, int& n);
// A file's text shown in a message: printable ASCII, cut after 48 characters.
std::string shown(std::string_view t);

} // namespace zc::frames
