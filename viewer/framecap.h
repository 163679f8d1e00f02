// Watching at a chosen speed: a cap on the frames drawn per second, and a
// key that takes one frame step while the calculation is paused. Neither
// changes what a frame step computes, only when frames are drawn.
#pragma once

namespace zc {

// Key: the next cap of FRAMECAPS (no cap, 60, 30, 10, 2 per second, round).
void FrameCap();
// Key: one frame step while paused; while running it pauses.
void StepFrame();
// The idle callback asks before each frame: false while the cap says wait
// (after a short sleep, so the loop keeps taking events).
bool framedue();
// With --idle-wait: true while paused with nothing held or pulled, after
// waiting for an event; the idle callback then draws nothing.
bool idlewait();

} // namespace zc
