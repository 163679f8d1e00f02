// Inspection: a left click with Ctrl held prints what the picked atom is and
// does, instead of turning the model.
#pragma once

namespace zc {

// Left button press, after DragOn: with Ctrl held, the line on the atom
// under the pointer, and no turning.
void Inspect();

} // namespace zc
