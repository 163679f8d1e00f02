// The capture key: the front buffer read back and saved under the next free image name.
#include "capture.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include "tifwrite.h"

namespace zc {

char Imagename[256];

namespace {

// The capture keeps the initial window size; resizes do not reach it.
constexpr int kWidth = 500;
constexpr int kHeight = 500;

// Image record handed to the writer: its first member is the samples pointer.
struct ImageRecord {
  int samples;
  int width;
  int height;
};

// Counts for the life of the process; every run starts at 1.
int counter = 1;

// A dangling symbolic link counts as taken: writing through it would create
// its target.
bool name_taken(const char* name) {
  std::error_code ec;
  const auto st = std::filesystem::symlink_status(name, ec);
  return !ec && st.type() != std::filesystem::file_type::not_found;
}

// Takes the next name that no file in the working directory holds, so a
// capture never overwrites an earlier run's images.
void next_free_name() {
  for (;;) {
    std::snprintf(Imagename, sizeof Imagename, "image%03d.tif", counter);
    if (!name_taken(Imagename) || counter == INT_MAX) return;
    ++counter;
  }
}

bool all_zero(const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Reads the frame last swapped in, as rows bottom to top with no gap bytes,
// and leaves the caller's read buffer and pack alignment as they were.
void read_frame(int width, int height, unsigned char* pixels) {
  GLint read_buffer = GL_BACK;
  GLint pack_alignment = 4;
  GLboolean double_buffered = GL_FALSE;
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
  glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The key handler runs between frames, so the front buffer holds the last one swapped in.
  glReadBuffer(GL_FRONT);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  // Mesa's software rasteriser on an X server without DRI3 (Xvfb, ssh -X)
  // keeps no front buffer: it copies each swapped frame to the window, reads
  // zeros for GL_FRONT, and still holds that frame in the back buffer.
  if (double_buffered && all_zero(pixels, std::size_t(width) * height * 3)) {
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  }
  glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
  glReadBuffer(GLenum(read_buffer));
}

} // namespace

int Capture() {
  next_free_name();

  ImageRecord rec{3, kWidth, kHeight};
  // Zeroed, so that where the window is smaller than the capture the image is black.
  auto* pixels = static_cast<unsigned char*>(std::calloc(std::size_t(kWidth) * kHeight * 3, 1));
  if (!pixels) {
    std::fprintf(stderr, "Image buffer Allocation Error : %s\n", Imagename);
    return -1;
  }

  read_frame(rec.width, rec.height, pixels);

  // A name taken since it was found free moves the capture on to the next.
  int result;
  while ((result = ImageCreate_TIFF(Imagename, &rec.width, &rec.height, &rec.samples, pixels)) ==
             2 &&
         counter < INT_MAX) {
    ++counter;
    next_free_name();
  }
  if (result != 0) {
    const char* why = result == 2 ? "a file of this name exists" : std::strerror(errno);
    std::fputs("Image file Write Error\n", stderr);
    std::fprintf(stderr, "%s : %s\n", Imagename, why);
  } else {
    std::printf("Write image name : %s\n", Imagename);
    std::fflush(stdout);
  }
  std::free(pixels);
  if (counter < INT_MAX) ++counter;
  return result;
}

} // namespace zc
