// The information layer's drawing: flat 2-D shapes and text in window pixels
// (origin top left, y down) over the finished picture. Each call takes what
// it draws; begin saves every piece of GL state the calls change, end
// restores it.
#pragma once

namespace zc::overlay {

void begin(int width, int height);
void end();
// Text is drawn last, over the shapes; flushtext draws what is queued, so
// that the shapes after it go over it.
void flushtext();

// A filled rectangle; alpha below 1 blends it over the picture.
void rect(float x, float y, float w, float h, const float* rgb, float alpha);
// A rectangle's outline, 1 pixel wide.
void outline(float x, float y, float w, float h, const float* rgb);
void line(float x0, float y0, float x1, float y1, const float* rgb, float width);
// A strip through n points (x, y pairs); a NaN y breaks it.
void strip(const float* xy, int n, const float* rgb);
// A vertical bar whose colour runs through the n colours, bottom first.
void ramp(float x, float y, float w, float h, const float (*colours)[4], int n);
// With panels on, every text gets a translucent dark backing of its own, so
// that it stays readable over bright atoms.
void panels(bool on);
// Text with its baseline's left end at (x, y).
void text(float x, float y, int font, const float* rgb, const char* s);

} // namespace zc::overlay
