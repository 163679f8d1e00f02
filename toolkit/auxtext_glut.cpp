// Overlay text over freeglut's bitmap fonts. A glBitmap a character costs
// Mesa's software rasterisers a draw of its own, so on first use each font's
// glyphs are drawn once with freeglut into a corner of the back buffer, read
// back into an alpha texture, and the corner put back; text is then drawn as
// textured quads, all the text of a batch at once. Where that cannot be had
// (a window smaller than the atlas), the glyphs are drawn one by one.
#define GL_GLEXT_PROTOTYPES
#include "auxbind.h"
#include "auxkit.h"

#include <GL/freeglut.h>

#include <vector>

namespace {

constexpr int kFirst = 32, kLast = 126; // printable ASCII
constexpr int kCols = 16, kRows = 6;    // cells of the atlas

struct Face {
  void* glut;
  int texside; // side of the atlas texture
  int lineheight;
  bool tried = false;
  GLuint tex = 0; // 0: no atlas, glyph by glyph
  int cellw = 0, cellh = 0, below = 0, left = 2;
  int advance[128] = {};
  // The inked part of each glyph's cell: only that is drawn.
  struct Box {
    int x0, y0, x1, y1; // cell pixels, x1 and y1 past the end; empty when x1 <= x0
  } box[128] = {};
};

// Bigger windows get bigger fonts, so that text keeps its share of the
// window; the smallest drawing-area side at which each set starts.
constexpr int kSets = 3;
constexpr int kSetFrom[kSets] = {0, 700, 1000};
Face faces[kSets][2] = {
    {{GLUT_BITMAP_8_BY_13, 256, 14}, {GLUT_BITMAP_HELVETICA_10, 256, 11}},
    {{GLUT_BITMAP_9_BY_15, 512, 17}, {GLUT_BITMAP_HELVETICA_12, 512, 15}},
    {{GLUT_BITMAP_HELVETICA_18, 512, 23}, {GLUT_BITMAP_HELVETICA_12, 512, 15}},
};

int fontset() {
  const int side = auxbind::areaw < auxbind::areah ? auxbind::areaw : auxbind::areah;
  int k = 0;
  while (k + 1 < kSets && side >= kSetFrom[k + 1]) ++k;
  return k;
}

Face& face(int font) { return faces[fontset()][font == AUX_FONT_SMALL ? 1 : 0]; }

bool printable(unsigned char c) { return c >= kFirst && c <= kLast; }

void atlas(Face& f) {
  f.tried = true;
  const int kTex = f.texside;
  const int h = glutBitmapHeight(f.glut);
  int widest = 0;
  for (int c = kFirst; c <= kLast; ++c) {
    f.advance[c] = glutBitmapWidth(f.glut, c);
    if (f.advance[c] > widest) widest = f.advance[c];
  }
  // Room on every side: glyphs may reach left of their origin and below the baseline.
  f.cellw = widest + 2 * f.left;
  f.cellh = 2 * h;
  f.below = h / 2;
  const int w = kCols * f.cellw, ht = kRows * f.cellh;
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  if (w > kTex || ht > kTex || vp[2] < w || vp[3] < ht) return;

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_BACK);
  std::vector<unsigned char> saved(static_cast<size_t>(w) * ht * 4);
  glReadPixels(0, 0, w, ht, GL_RGBA, GL_UNSIGNED_BYTE, saved.data());
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  glScissor(0, 0, w, ht);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  for (int c = kFirst; c <= kLast; ++c) {
    const int k = c - kFirst;
    glWindowPos2i((k % kCols) * f.cellw + f.left, (k / kCols) * f.cellh + f.below);
    glutBitmapCharacter(f.glut, c);
  }
  std::vector<unsigned char> alpha(static_cast<size_t>(kTex) * kTex, 0);
  std::vector<unsigned char> red(static_cast<size_t>(w) * ht);
  glReadPixels(0, 0, w, ht, GL_RED, GL_UNSIGNED_BYTE, red.data());
  for (int y = 0; y < ht; ++y)
    for (int x = 0; x < w; ++x)
      alpha[static_cast<size_t>(y) * kTex + x] = red[static_cast<size_t>(y) * w + x];
  glWindowPos2i(0, 0);
  glDrawPixels(w, ht, GL_RGBA, GL_UNSIGNED_BYTE, saved.data());
  for (int c = kFirst; c <= kLast; ++c) {
    const int k = c - kFirst, cx = (k % kCols) * f.cellw, cy = (k / kCols) * f.cellh;
    Face::Box b{f.cellw, f.cellh, 0, 0};
    for (int y = 0; y < f.cellh; ++y)
      for (int x = 0; x < f.cellw; ++x)
        if (alpha[static_cast<size_t>(cy + y) * kTex + cx + x]) {
          if (x < b.x0) b.x0 = x;
          if (y < b.y0) b.y0 = y;
          if (x + 1 > b.x1) b.x1 = x + 1;
          if (y + 1 > b.y1) b.y1 = y + 1;
        }
    f.box[c] = b;
  }

  glGenTextures(1, &f.tex);
  glBindTexture(GL_TEXTURE_2D, f.tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kTex, kTex, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
  glPopClientAttrib();
  glPopAttrib();
}

// Glyph quads waiting to be drawn: a batch costs one set-up of the GL state
// for all its text, where a string alone pays it each time.
struct Quad {
  float x0, y0, x1, y1, u0, v0, u1, v1;
  float rgba[4];
};
constexpr int kMaxQuads = 4096;
Quad queue[2][kMaxQuads];
int queued[2] = {0, 0};
const Face* queuedface[2] = {nullptr, nullptr}; // whose glyphs are queued
bool batching = false;

void drawqueued() {
  if (queued[0] + queued[1] == 0) return;
  // The state text drawing changes, saved by hand: pushing the texture
  // attributes costs Mesa more than a line of text.
  GLint vp[4], mode, texture, env, src, dst;
  GLfloat colour[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  const GLenum caps[] = {GL_LIGHTING, GL_DEPTH_TEST, GL_CULL_FACE, GL_TEXTURE_2D, GL_BLEND};
  const bool want[] = {false, false, false, true, true};
  bool was[5];
  for (int k = 0; k < 5; ++k) {
    was[k] = glIsEnabled(caps[k]) == GL_TRUE;
    if (was[k] != want[k]) (want[k] ? glEnable : glDisable)(caps[k]);
  }
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, vp[2], 0.0, vp[3], -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (int font = 0; font < 2; ++font) {
    if (queued[font] == 0) continue;
    glBindTexture(GL_TEXTURE_2D, queuedface[font]->tex);
    glBegin(GL_QUADS);
    for (int k = 0; k < queued[font]; ++k) {
      const Quad& q = queue[font][k];
      glColor4fv(q.rgba);
      glTexCoord2f(q.u0, q.v0);
      glVertex2f(q.x0, q.y0);
      glTexCoord2f(q.u1, q.v0);
      glVertex2f(q.x1, q.y0);
      glTexCoord2f(q.u1, q.v1);
      glVertex2f(q.x1, q.y1);
      glTexCoord2f(q.u0, q.v1);
      glVertex2f(q.x0, q.y1);
    }
    glEnd();
    queued[font] = 0;
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(mode));
  glColor4fv(colour);
  glBlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  for (int k = 0; k < 5; ++k)
    if (was[k] != want[k]) (was[k] ? glEnable : glDisable)(caps[k]);
}

} // namespace

void auxTextBatch(int open) {
  if (!open) drawqueued();
  batching = open != 0;
}

void auxDrawText(int font, int x, int y, const char* text) {
  const int fi = font == AUX_FONT_SMALL ? 1 : 0;
  Face& f = face(font);
  if (!f.tried) atlas(f);
  if (queued[fi] && queuedface[fi] != &f) drawqueued();
  queuedface[fi] = &f;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  if (!f.tex) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glWindowPos2i(x, y);
    for (; *p; ++p)
      if (printable(*p)) glutBitmapCharacter(f.glut, *p);
    glPopAttrib();
    return;
  }
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  const float s = 1.0f / f.texside;
  for (int pen = x - f.left; *p; ++p) {
    if (!printable(*p)) continue;
    const Face::Box& b = f.box[*p];
    if (b.x1 > b.x0) {
      if (queued[fi] == kMaxQuads) drawqueued();
      const int k = *p - kFirst, cx = (k % kCols) * f.cellw, cy = (k / kCols) * f.cellh;
      Quad& q = queue[fi][queued[fi]++];
      q.u0 = (cx + b.x0) * s;
      q.v0 = (cy + b.y0) * s;
      q.u1 = (cx + b.x1) * s;
      q.v1 = (cy + b.y1) * s;
      q.x0 = static_cast<float>(pen + b.x0);
      q.y0 = static_cast<float>(y - f.below + b.y0);
      q.x1 = static_cast<float>(pen + b.x1);
      q.y1 = static_cast<float>(y - f.below + b.y1);
      for (int c = 0; c < 4; ++c) q.rgba[c] = colour[c];
    }
    pen += f.advance[*p];
  }
  if (!batching) drawqueued();
}

int auxTextWidth(int font, const char* text) {
  void* f = face(font).glut;
  int w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (printable(*p)) w += glutBitmapWidth(f, *p);
  return w;
}

int auxTextHeight(int font) { return face(font).lineheight; }
