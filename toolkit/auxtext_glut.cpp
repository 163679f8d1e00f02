// Overlay text over freeglut's bitmap fonts.
#include "auxkit.h"

#include <GL/freeglut.h>

namespace {

void* face(int font) { return font == AUX_FONT_SMALL ? GLUT_BITMAP_HELVETICA_10 : GLUT_BITMAP_8_BY_13; }

bool printable(unsigned char c) { return c >= 32 && c < 127; }

} // namespace

void auxDrawText(int font, const char* text) {
  void* f = face(font);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (printable(*p)) glutBitmapCharacter(f, *p);
}

int auxTextWidth(int font, const char* text) {
  void* f = face(font);
  int w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (printable(*p)) w += glutBitmapWidth(f, *p);
  return w;
}

int auxTextHeight(int font) { return font == AUX_FONT_SMALL ? 11 : 14; }
