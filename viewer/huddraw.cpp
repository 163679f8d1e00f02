// The overlay's shapes and text in window pixels, over the finished picture.
#include "huddraw.h"

#include <cmath>

#include "auxkit.h"
#include "glheaders.h"

namespace zc::overlay {

namespace {
int height_ = 0; // of the window, to turn rows into the toolkit's upward y
bool panels_ = false;
constexpr float kPanel[3] = {0.0f, 0.0f, 0.0f};
constexpr float kPanelAlpha = 0.6f;
GLint saved_mode, saved_shade, saved_src, saved_dst;
} // namespace

// begin saves by hand what it changes beyond the attribute groups it pushes;
// those are kept few, as popping the lighting or texture groups costs Mesa
// a good deal. The polygon mode is fill on both faces between frames.
void begin(int width, int height) {
  height_ = height;
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  glGetIntegerv(GL_MATRIX_MODE, &saved_mode);
  glGetIntegerv(GL_SHADE_MODEL, &saved_shade);
  glGetIntegerv(GL_BLEND_SRC, &saved_src);
  glGetIntegerv(GL_BLEND_DST, &saved_dst);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_COLOR_MATERIAL);
  glShadeModel(GL_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLineWidth(1.0f);
  auxTextBatch(1);
}

void flushtext() {
  auxTextBatch(0);
  auxTextBatch(1);
}

void end() {
  auxTextBatch(0);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(saved_mode));
  glShadeModel(static_cast<GLenum>(saved_shade));
  glBlendFunc(static_cast<GLenum>(saved_src), static_cast<GLenum>(saved_dst));
  glPopAttrib();
}

void rect(float x, float y, float w, float h, const float* rgb, float alpha) {
  if (alpha < 1.0f) glEnable(GL_BLEND);
  glColor4f(rgb[0], rgb[1], rgb[2], alpha);
  glBegin(GL_QUADS);
  glVertex2f(x, y);
  glVertex2f(x, y + h);
  glVertex2f(x + w, y + h);
  glVertex2f(x + w, y);
  glEnd();
  glDisable(GL_BLEND);
}

// Lines run through pixel centres.
void outline(float x, float y, float w, float h, const float* rgb) {
  glColor3fv(rgb);
  glBegin(GL_LINE_LOOP);
  glVertex2f(x + 0.5f, y + 0.5f);
  glVertex2f(x + 0.5f, y + h - 0.5f);
  glVertex2f(x + w - 0.5f, y + h - 0.5f);
  glVertex2f(x + w - 0.5f, y + 0.5f);
  glEnd();
}

void line(float x0, float y0, float x1, float y1, const float* rgb, float width) {
  glLineWidth(width);
  glColor3fv(rgb);
  glBegin(GL_LINES);
  glVertex2f(x0 + 0.5f, y0 + 0.5f);
  glVertex2f(x1 + 0.5f, y1 + 0.5f);
  glEnd();
  glLineWidth(1.0f);
}

void strip(const float* xy, int n, const float* rgb) {
  glColor3fv(rgb);
  bool open = false;
  for (int k = 0; k < n; ++k) {
    const float x = xy[2 * k], y = xy[2 * k + 1];
    if (std::isnan(y)) {
      if (open) glEnd();
      open = false;
      continue;
    }
    if (!open) glBegin(GL_LINE_STRIP);
    open = true;
    glVertex2f(x + 0.5f, y + 0.5f);
  }
  if (open) glEnd();
}

void ramp(float x, float y, float w, float h, const float (*colours)[4], int n) {
  if (n < 2) return;
  glBegin(GL_QUAD_STRIP);
  for (int k = 0; k < n; ++k) {
    const float yk = y + h - h * static_cast<float>(k) / static_cast<float>(n - 1);
    glColor3fv(colours[k]);
    glVertex2f(x, yk);
    glVertex2f(x + w, yk);
  }
  glEnd();
}

void panels(bool on) { panels_ = on; }

// The backing goes down now; the text itself waits in the batch, so it lands on top.
void text(float x, float y, int font, const float* rgb, const char* s) {
  if (panels_ && *s) {
    const float h = static_cast<float>(auxTextHeight(font));
    rect(std::floor(x) - 2, std::floor(y) - h + 2, static_cast<float>(auxTextWidth(font, s)) + 4,
         h + 2, kPanel, kPanelAlpha);
  }
  glColor3fv(rgb);
  auxDrawText(font, static_cast<int>(std::floor(x)), height_ - 1 - static_cast<int>(std::floor(y)),
              s);
}

} // namespace zc::overlay
