// Where the current context's GL function of a name is, by the platform's
// own lookup; null when it has none.
#pragma once

namespace zc::big {

using GLFunction = void (*)();
GLFunction glprocaddress(const char* name);

} // namespace zc::big
