// The large capture draws an ordinary frame into a framebuffer object, with
// the calculation held and the layer off, so that it is the window's own
// picture at more pixels; the window's next frame is drawn as before.
#include "bigshot.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "glheaders.h"
#ifndef _WIN32
#include <GL/glx.h>
#endif

#include "hud.h"
#include "printable.h"
#include "tifwrite.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

// Starts at 4, the default that usage() prints in words; shotoption replaces it only with a number
// from 1 to SHOTSCALEMAX.
int shotscale = 4;

namespace {

// The EXT extension and the core functions share these values, so one set serves whichever names
// load finds.
constexpr GLenum kFramebuffer = 0x8D40;
constexpr GLenum kRenderbuffer = 0x8D41;
constexpr GLenum kColour0 = 0x8CE0;
constexpr GLenum kDepthAttachment = 0x8D00;
constexpr GLenum kComplete = 0x8CD5;
constexpr GLenum kRGBA8 = 0x8058;
constexpr GLenum kDepth24 = 0x81A6;
constexpr GLenum kMaxRenderbuffer = 0x84E8;
constexpr GLenum kFramebufferBinding = 0x8CA6;
constexpr int kNumberMax = 999;

using GenProc = void(APIENTRY*)(GLsizei, GLuint*);
using DeleteProc = void(APIENTRY*)(GLsizei, const GLuint*);
using BindProc = void(APIENTRY*)(GLenum, GLuint);
using StorageProc = void(APIENTRY*)(GLenum, GLenum, GLsizei, GLsizei);
using AttachProc = void(APIENTRY*)(GLenum, GLenum, GLenum, GLuint);
using StatusProc = GLenum(APIENTRY*)(GLenum);

// Filled by load on each BigShot call and not kept between calls: on Windows a function pointer
// from wglGetProcAddress holds only for the context it was asked in.
struct Fbo {
  GenProc genfb, genrb;
  DeleteProc delfb, delrb;
  BindProc bindfb, bindrb;
  StorageProc storage;
  AttachProc attach;
  StatusProc status;
};

// Needs a current context on Windows. With GLX a non-null result does not prove that the function
// is supported, which is why load looks at the version and the extensions before it asks for
// names.
void* proc(const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(wglGetProcAddress(name));
#else
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
#endif
}

bool has_extension(const char* name) {
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!all) return false;
  const std::size_t n = std::strlen(name);
  // A hit counts only as a whole word: it must start the list or follow a space, and end at a
  // space or the list's end. A longer name that merely contains this one is passed over, and the
  // search goes on behind it.
  for (const char* p = std::strstr(all, name); p; p = std::strstr(p + n, name))
    if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// The core functions (GL 3.0, ARB_framebuffer_object) or the EXT ones.
bool load(Fbo& f) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // atoi stops at the first dot, so "2.1" gives 2 and needs one of the extensions, while "4.6"
  // gives 4 and is enough alone. The suffix chosen here goes on every name, so the two families
  // are never mixed.
  const bool core = (version && std::atoi(version) >= 3) || has_extension("GL_ARB_framebuffer_object");
  const char* sfx = core ? "" : "EXT";
  if (!core && !has_extension("GL_EXT_framebuffer_object")) return false;
  auto get = [&](const char* base) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%s", base, sfx);
    return proc(name);
  };
  f.genfb = reinterpret_cast<GenProc>(get("glGenFramebuffers"));
  f.genrb = reinterpret_cast<GenProc>(get("glGenRenderbuffers"));
  f.delfb = reinterpret_cast<DeleteProc>(get("glDeleteFramebuffers"));
  f.delrb = reinterpret_cast<DeleteProc>(get("glDeleteRenderbuffers"));
  f.bindfb = reinterpret_cast<BindProc>(get("glBindFramebuffer"));
  f.bindrb = reinterpret_cast<BindProc>(get("glBindRenderbuffer"));
  f.storage = reinterpret_cast<StorageProc>(get("glRenderbufferStorage"));
  f.attach = reinterpret_cast<AttachProc>(get("glFramebufferRenderbuffer"));
  f.status = reinterpret_cast<StatusProc>(get("glCheckFramebufferStatus"));
  return f.genfb && f.genrb && f.delfb && f.delrb && f.bindfb && f.bindrb && f.storage &&
         f.attach && f.status;
}

// One frame of the current state, with nothing advanced and nothing of the
// layer drawn; everything is put back as it was.
void drawframe(int width, int height) {
  // The window's size and the layer's switches are read before anything changes, as the second
  // ReshapeWindow and the assignments after it need the old values.
  const bool status = hud.status, help = hud.help, plots = hud.plots, legend = hud.legend;
  const int colouring = hud.colouring;
  std::FILE* log = hud.log;
  const int intcalc = vs.Intcalc;
  const int w = vs.xsize, h = vs.ysize;
  hud.status = hud.help = hud.plots = hud.legend = false;
  hud.colouring = ColourPlain;
  hud.log = nullptr;
  vs.Intcalc = 1;
  ReshapeWindow(width, height);
  ModelDraw();
  // Goes back to the window's size while the framebuffer object is still bound; the picture is
  // already drawn and glReadPixels takes no notice of the viewport.
  ReshapeWindow(w, h);
  vs.Intcalc = intcalc;
  hud.status = status;
  hud.help = help;
  hud.plots = plots;
  hud.legend = legend;
  hud.colouring = colouring;
  hud.log = log;
}

// Looks at the name itself and not through a link, so a symbolic link to nothing counts as taken
// too. A name that cannot be examined counts as free and is left to ImageCreate_TIFF to accept or
// turn down.
bool taken(const char* name) {
  std::error_code ec;
  const auto st = std::filesystem::symlink_status(name, ec);
  return !ec && st.type() != std::filesystem::file_type::not_found;
}

void refuse(const char* why) { std::fprintf(stderr, "(Large capture not saved: %s.)\n", why); }

} // namespace

bool shotoption(int argc, char** argv, int& a) {
  if (std::strcmp(argv[a], "--shot-scale") != 0) return false;
  if (a + 1 >= argc) {
    std::fprintf(stderr, "--shot-scale : needs a value.\n");
    std::exit(-1);
  }
  // Moves the caller's index onto the value, so that the caller's own step goes on to the argument
  // after it.
  const char* v = argv[++a];
  char* end = nullptr;
  errno = 0;
  const long k = std::strtol(v, &end, 10);
  // The whole argument must be one number: an empty string and "x" leave end at v, and "4x" leaves
  // it at the x. The range is tested while k is still a long, so the cast to int below loses
  // nothing.
  if (end == v || *end != '\0' || errno == ERANGE || k < 1 || k > SHOTSCALEMAX) {
    std::fprintf(stderr, "%s : is not a capture scale (--shot-scale takes 1 to %d).\n",
                 printable(v).c_str(), SHOTSCALEMAX);
    std::exit(-1);
  }
  shotscale = static_cast<int>(k);
  return true;
}

void BigShot() {
  Fbo f{};
  if (!load(f)) return refuse("this OpenGL has no framebuffer objects");
  const int width = vs.xsize * shotscale, height = vs.ysize * shotscale;
  GLint most = 0, dims[2] = {0, 0};
  glGetIntegerv(kMaxRenderbuffer, &most);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  if (width < 1 || height < 1 || width > most || height > most || width > dims[0] ||
      height > dims[1])
    return refuse("larger than this OpenGL draws off-screen");
  // Allocated before any GL object is made, so giving up here leaves nothing to delete. The
  // product is taken in size_t from its first factor: 32768 x 32768 x 3 is 3221225472, more than a
  // 32-bit int holds. A 700 x 500 window at scale 4 takes 2800 x 2000 x 3 = 16800000 bytes.
  std::vector<unsigned char> pixels;
  try {
    pixels.resize(std::size_t(width) * height * 3);
  } catch (const std::bad_alloc&) {
    return refuse("no memory for its pixels");
  }

  GLint before = 0, align = 4;
  glGetIntegerv(kFramebufferBinding, &before);
  glGetIntegerv(GL_PACK_ALIGNMENT, &align);
  GLuint fb = 0, rb[2] = {0, 0};
  f.genfb(1, &fb);
  f.genrb(2, rb);
  f.bindfb(kFramebuffer, fb);
  f.bindrb(kRenderbuffer, rb[0]);
  f.storage(kRenderbuffer, kRGBA8, width, height);
  f.attach(kFramebuffer, kColour0, kRenderbuffer, rb[0]);
  f.bindrb(kRenderbuffer, rb[1]);
  f.storage(kRenderbuffer, kDepth24, width, height);
  f.attach(kFramebuffer, kDepthAttachment, kRenderbuffer, rb[1]);
  f.bindrb(kRenderbuffer, 0);
  // Drawing waits for this answer, but the clean-up below runs either way; the refusal comes only
  // after the old binding is back and the objects are gone.
  const bool complete = f.status(kFramebuffer) == kComplete;
  // A framebuffer object draws into and reads from its first colour
  // attachment; the window's own buffers keep their settings.
  if (complete) {
    drawframe(width, height);
    // Rows must follow each other without padding, as the buffer has exactly width x 3 bytes for
    // each. At width 2802 a row is 8406 bytes; an alignment of 4 would make it 8408 and run past
    // the buffer's end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  }
  f.bindfb(kFramebuffer, static_cast<GLuint>(before));
  glPixelStorei(GL_PACK_ALIGNMENT, align);
  f.delfb(1, &fb);
  f.delrb(2, rb);
  GetViewInfo();
  if (!complete) return refuse("this OpenGL cannot draw into its framebuffer");

  char name[32];
  // Copies, because ImageCreate_TIFF takes pointers; the message after saving prints width and
  // height themselves.
  int samples = 3, w = width, h = height;
  for (int k = 1; k <= kNumberMax; ++k) {
    std::snprintf(name, sizeof name, "shot%03d.tif", k);
    if (taken(name)) continue;
    // Cleared so that an error message cannot show a leftover from an earlier call; when the
    // failed write sets nothing, EIO stands in.
    errno = 0;
    const int r = ImageCreate_TIFF(name, &w, &h, &samples, pixels.data());
    // Result 2 moves on to the next number, as a taken name does; any other non-zero result ends
    // the capture.
    if (r == 2) continue;
    if (r != 0) {
      std::fprintf(stderr, "%s : write error (%s).\n", name, std::strerror(errno ? errno : EIO));
      return;
    }
    std::fprintf(stderr, "(Large capture saved: %s, %d x %d pixels, without the layer.)\n", name,
                 width, height);
    return;
  }
  refuse("shot001.tif to shot999.tif all exist");
}

} // namespace zc
