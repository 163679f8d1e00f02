// Displacement since the candidate lists were built. The lists reach 1.3
// times each cutoff; once any atom has moved half the smaller margin
// (0.3 A of the bond list), two atoms could between them have closed it, and
// a pair could be inside its cutoff without being listed.
#pragma once

namespace zc {

// Records the positions the lists were built from; bkeep calls it.
void listmark();

// True when some atom has moved more than half the bond list's margin since
// listmark, by the minimum image on periodic axes. Atoms inserted since then
// are left to the fixed schedule, as before.
bool listmoved();

} // namespace zc
