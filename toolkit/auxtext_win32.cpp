// Overlay text over WGL: the system's fixed and GUI fonts turned into display
// lists by wglUseFontBitmaps on first use, drawn at the raster position. When
// that fails (no font, no list space) text is silently left out, as the
// interface allows.
#include "auxbind.h"
#include "auxkit.h"

#include <windows.h>

#include <GL/gl.h>

namespace {

constexpr int kFirst = 32, kCount = 95; // printable ASCII

struct Face {
  bool tried = false;
  GLuint base = 0; // 0: no font
  int width[kCount] = {};
  int height = 0;
};

// Bigger windows get bigger fonts, as in the freeglut form: the smallest
// drawing-area side at which each set starts, and its fonts' heights (0: the
// system's stock font).
constexpr int kSets = 3;
constexpr int kSetFrom[kSets] = {0, 700, 1000};
constexpr int kHeight[kSets][2] = {{0, 0}, {17, 15}, {23, 15}};
Face faces[kSets][2];

int fontset() {
  const int side = auxbind::areaw < auxbind::areah ? auxbind::areaw : auxbind::areah;
  int k = 0;
  while (k + 1 < kSets && side >= kSetFrom[k + 1]) ++k;
  return k;
}

HGDIOBJ makefont(int set, int font) {
  const bool small = font == AUX_FONT_SMALL;
  if (kHeight[set][small] == 0) return GetStockObject(small ? DEFAULT_GUI_FONT : ANSI_FIXED_FONT);
  return CreateFontA(-kHeight[set][small] + 2, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                     small ? (VARIABLE_PITCH | FF_SWISS) : (FIXED_PITCH | FF_MODERN),
                     small ? "Arial" : "Courier New");
}

Face& face(int font) {
  const int set = fontset();
  Face& f = faces[set][font == AUX_FONT_SMALL ? 1 : 0];
  if (f.tried) return f;
  f.tried = true;
  HDC dc = wglGetCurrentDC();
  if (!dc) return f;
  HGDIOBJ font_object = makefont(set, font);
  if (!font_object) return f;
  HGDIOBJ old = SelectObject(dc, font_object);
  TEXTMETRICA tm;
  INT widths[kCount];
  const GLuint base = glGenLists(kCount);
  if (base != 0 && GetTextMetricsA(dc, &tm) &&
      GetCharWidth32A(dc, kFirst, kFirst + kCount - 1, widths) &&
      wglUseFontBitmapsA(dc, kFirst, kCount, base)) {
    f.base = base;
    for (int k = 0; k < kCount; ++k) f.width[k] = widths[k];
    f.height = tm.tmHeight + tm.tmExternalLeading;
  } else if (base != 0) {
    glDeleteLists(base, kCount);
  }
  if (old) SelectObject(dc, old);
  // The lists keep the glyphs; a font made here is not needed after them.
  if (kHeight[set][font == AUX_FONT_SMALL] != 0) DeleteObject(font_object);
  return f;
}

bool printable(unsigned char c) { return c >= kFirst && c < kFirst + kCount; }

} // namespace

void auxDrawText(int font, int x, int y, const char* text) {
  const Face& f = face(font);
  if (!f.base) return;
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  glPushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_LIST_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, vp[2], 0.0, vp[3], -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  // Inside the pixel the position names, so that rounding keeps it there.
  glRasterPos2f(x + 0.25f, y + 0.25f);
  // A blank's list may move the raster position by nothing (Wine makes it
  // so), so blanks move it by their width themselves.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == ' ')
      glBitmap(0, 0, 0.0f, 0.0f, static_cast<float>(f.width[0]), 0.0f, nullptr);
    else if (printable(*p))
      glCallList(f.base + (*p - kFirst));
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

// Each string is drawn at once.
void auxTextBatch(int) {}

int auxTextWidth(int font, const char* text) {
  const Face& f = face(font);
  if (!f.base) return 0;
  int w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (printable(*p)) w += f.width[*p - kFirst];
  return w;
}

int auxTextHeight(int font) {
  const Face& f = face(font);
  return f.base ? f.height : 0;
}
