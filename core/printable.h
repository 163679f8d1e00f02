// User text (tokens, paths, arguments) made safe for a one-line message.
#pragma once

#include <string>
#include <string_view>

namespace zc {

// Longest piece of user text a message shows; the rest becomes "...".
inline constexpr std::size_t SHOWNMAX = 48;

// Bytes outside printable ASCII and the backslash as \xNN and \\, so that a
// message cannot move the cursor, change colours or span lines; text longer
// than SHOWNMAX bytes is cut there and marked "...".
std::string printable(std::string_view text);

} // namespace zc
