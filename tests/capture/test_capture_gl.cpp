// Capture under a real GL context: a freeglut window on a private Xvfb shows
// a known frame, and the capture is compared with the frame and with an X
// screenshot of the window.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "capture.h"
#include "images.h"
#include "xvfb.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;
using zctest::Rgb;

// Lets a test make the next pixel-buffer allocation fail; the link routes
// every calloc through here.
namespace {
bool fail_next_buffer = false;
}
extern "C" void* __real_calloc(std::size_t n, std::size_t size);
extern "C" void* __wrap_calloc(std::size_t n, std::size_t size) {
  if (fail_next_buffer && n * size >= std::size_t(500) * 500 * 3) {
    fail_next_buffer = false;
    return nullptr;
  }
  return __real_calloc(n, size);
}

namespace {

constexpr auto kWait = std::chrono::seconds(20);

std::string display;
int window_w = 0, window_h = 0;
bool exposed = false;
int captures = 0; // captures this process has made

bool pump_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    glutMainLoopEvent();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The frame every test shows, by GL pixel (x right, y up): quadrants split
// at the window's middle, red top-left, green top-right, blue bottom-left,
// yellow bottom-right, and a white 20 x 10 mark in the top-left corner.
void pattern_at(int x, int y, int w, int h, unsigned char* rgb) {
  static const unsigned char quad[4][3] = {{0, 0, 255}, {255, 255, 0}, {255, 0, 0}, {0, 255, 0}};
  const bool mark = x < 20 && y >= h - 10;
  const int q = (x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0);
  for (int c = 0; c < 3; ++c) rgb[c] = mark ? 255 : quad[q][c];
}

void fill(int x, int y, int w, int h, float r, float g, float b) {
  glScissor(x, y, w, h);
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// The pattern, by scissored clears so that every pixel is exact.
void draw_pattern(int w, int h) {
  glViewport(0, 0, w, h);
  glDisable(GL_DITHER);
  glEnable(GL_SCISSOR_TEST);
  fill(0, 0, w / 2, h / 2, 0, 0, 1);
  fill(w / 2, 0, w - w / 2, h / 2, 1, 1, 0);
  fill(0, h / 2, w / 2, h - h / 2, 1, 0, 0);
  fill(w / 2, h / 2, w - w / 2, h - h / 2, 0, 1, 0);
  fill(0, h - 10, 20, 10, 1, 1, 1);
  glDisable(GL_SCISSOR_TEST);
}

// Swaps the pattern in, twice: Mesa's software rasteriser takes a new window
// size only at the frame after a swap, as a running viewer's next frame would.
void show_pattern() {
  for (int frame = 0; frame < 2; ++frame) {
    draw_pattern(window_w, window_h);
    glutSwapBuffers();
  }
  glFinish();
}

void resize(int w, int h) {
  glutReshapeWindow(w, h);
  ASSERT_TRUE(pump_until([&] { return window_w == w && window_h == h; })) << "no reshape";
  exposed = false;
  glutPostRedisplay();
  ASSERT_TRUE(pump_until([] { return exposed; })) << "no expose";
}

// The window as the X server shows it.
Rgb screenshot(const std::string& dir) {
  const auto id = static_cast<unsigned long>(glXGetCurrentDrawable());
  char cmd[512];
  std::snprintf(cmd, sizeof cmd, "%s -display %s -window 0x%lx -depth 8 ppm:%s/shot.ppm", ZC_IMPORT,
                display.c_str(), id, dir.c_str());
  const auto r = zctest::run(cmd);
  Rgb shot;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(zctest::parse_ppm(zctest::read_file(dir + "/shot.ppm"), shot));
  return shot;
}

// The top-down picture a capture of the lower-left 500 x 500 pixels should
// hold; pixels beyond a smaller window are black.
Rgb expected_capture(int w, int h) {
  Rgb im{500, 500, std::vector<std::uint8_t>(500 * 500 * 3, 0)};
  for (int row = 0; row < 500; ++row)
    for (int x = 0; x < 500; ++x) {
      const int y = 499 - row;
      if (x < w && y < h) pattern_at(x, y, w, h, &im.bytes[(std::size_t(row) * 500 + x) * 3]);
    }
  return im;
}

// The 500 x 500 pixels at the window's lower-left corner of a screenshot.
Rgb lower_left(const Rgb& shot) {
  Rgb im{500, 500, {}};
  for (int row = shot.height - 500; row < shot.height; ++row)
    im.bytes.insert(im.bytes.end(), shot.at(0, row), shot.at(0, row) + 500 * 3);
  return im;
}

// Where two pictures of the same size first differ, for the failure message.
std::string first_difference(const Rgb& got, const Rgb& want) {
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      if (!std::equal(got.at(x, y), got.at(x, y) + 3, want.at(x, y))) {
        char s[96];
        std::snprintf(s, sizeof s, "at (%d, %d) from the top-left: %d %d %d, not %d %d %d", x, y,
                      got.at(x, y)[0], got.at(x, y)[1], got.at(x, y)[2], want.at(x, y)[0],
                      want.at(x, y)[1], want.at(x, y)[2]);
        return s;
      }
  return "nowhere";
}

struct Output {
  int result;
  std::string out, err;
};

Output capture() {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Output o;
  o.result = zc::Capture();
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  ++captures;
  return o;
}

std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string numbered(int k) {
  char name[32];
  std::snprintf(name, sizeof name, "image%03d.tif", k);
  return name;
}

int number_of(const std::string& name) {
  std::smatch m;
  const std::regex re("image([0-9]{3,})\\.tif");
  return std::regex_search(name, m, re) ? std::stoi(m[1]) : -1;
}

// Each test captures in a fresh working directory of its own.
class CaptureTest : public ::testing::Test {
protected:
  void SetUp() override {
    home_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(home_); }
  void compare(const std::string& file, const Rgb& want, const Rgb& shot_part) {
    Rgb got;
    std::string why;
    ASSERT_TRUE(zctest::decode_magick(file, got, why)) << why;
    ASSERT_EQ(got.width, 500);
    ASSERT_EQ(got.height, 500);
    EXPECT_TRUE(got.bytes == want.bytes) << "capture differs from the frame drawn "
                                         << first_difference(got, want);
    EXPECT_TRUE(got.bytes == shot_part.bytes) << "capture differs from the screenshot "
                                              << first_difference(got, shot_part);
  }
  zctest::ScratchDir dir_;
  fs::path home_;
};

TEST_F(CaptureTest, CaptureOfA500By500WindowMatchesTheScreenshot) {
  ASSERT_NO_FATAL_FAILURE(resize(500, 500));
  show_pattern();
  glReadBuffer(GL_FRONT);
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
  const Output o = capture();
  EXPECT_EQ(o.result, 0);
  const std::string name = zc::Imagename;
  EXPECT_EQ(o.out, "Write image name : " + name + "\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(listing(dir_.path()), std::set<std::string>{name});
  EXPECT_EQ(fs::file_size(name), 192u + 500u * 500u * 3u);

  // The viewer's own settings survive a capture.
  GLint read_buffer = 0, alignment = 0;
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  EXPECT_EQ(read_buffer, GL_FRONT);
  EXPECT_EQ(alignment, 8);

  const Rgb shot = screenshot(dir_.path());
  ASSERT_EQ(shot.width, 500);
  ASSERT_EQ(shot.height, 500);
  const Rgb want = expected_capture(500, 500);
  ASSERT_NO_FATAL_FAILURE(compare(name, want, shot));
  // The corners by value: the mark top-left, then green, blue, yellow.
  Rgb pil;
  std::string why;
  ASSERT_TRUE(zctest::decode_pil(name, pil, why)) << why;
  for (auto [x, y, r, g, b] : {std::array{0, 0, 255, 255, 255}, std::array{499, 0, 0, 255, 0},
                               std::array{0, 499, 0, 0, 255}, std::array{499, 499, 255, 255, 0},
                               std::array{20, 0, 255, 0, 0}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(std::vector<int>(pil.at(x, y), pil.at(x, y) + 3), (std::vector<int>{r, g, b}));
  }
}

// Where the front buffer holds the frame shown, it is what the capture reads,
// not the back buffer. Drawn into the front of a window of its own, so that
// the software rasteriser's front buffer holds nothing stale for other tests.
TEST_F(CaptureTest, FrontBufferIsReadWhereItHoldsTheFrame) {
  const int main_window = glutGetWindow();
  exposed = false;
  const int front_window = glutCreateWindow("capture-test-front");
  glutDisplayFunc([] { exposed = true; });
  glutReshapeFunc([](int, int) {});
  ASSERT_TRUE(pump_until([] { return exposed; }));
  glDrawBuffer(GL_FRONT);
  draw_pattern(500, 500);
  glFlush();
  glDrawBuffer(GL_BACK);
  fill(0, 0, 500, 500, 1, 0, 1);
  glFinish();

  const Output o = capture();
  EXPECT_EQ(o.result, 0) << o.err;
  const Rgb shot = screenshot(dir_.path());
  const std::string name = zc::Imagename;
  glutDestroyWindow(front_window);
  glutSetWindow(main_window);
  ASSERT_EQ(shot.width, 500);
  ASSERT_EQ(shot.height, 500);
  ASSERT_NO_FATAL_FAILURE(compare(name, expected_capture(500, 500), shot));
}

TEST_F(CaptureTest, EnlargedWindowGivesItsLowerLeft500By500) {
  ASSERT_NO_FATAL_FAILURE(resize(700, 600));
  show_pattern();
  const Output o = capture();
  ASSERT_EQ(o.result, 0) << o.err;
  const Rgb shot = screenshot(dir_.path());
  ASSERT_EQ(shot.width, 700);
  ASSERT_EQ(shot.height, 600);
  ASSERT_NO_FATAL_FAILURE(compare(zc::Imagename, expected_capture(700, 600), lower_left(shot)));
}

TEST_F(CaptureTest, SmallerWindowLeavesTheRestBlack) {
  ASSERT_NO_FATAL_FAILURE(resize(300, 200));
  show_pattern();
  const Output o = capture();
  ASSERT_EQ(o.result, 0) << o.err;
  const Rgb shot = screenshot(dir_.path());
  ASSERT_EQ(shot.width, 300);
  ASSERT_EQ(shot.height, 200);
  // The screenshot padded to 500 x 500 with black, the window at the lower left.
  Rgb padded{500, 500, std::vector<std::uint8_t>(500 * 500 * 3, 0)};
  for (int row = 0; row < 200; ++row)
    std::copy(shot.at(0, row), shot.at(0, row) + 300 * 3, &padded.bytes[(std::size_t(300 + row) * 500) * 3]);
  ASSERT_NO_FATAL_FAILURE(compare(zc::Imagename, expected_capture(300, 200), padded));
}

// Names count from image001.tif in every run, skip whatever the directory
// already holds (an earlier run's images, a directory, a dangling link), and
// gain a digit past 999.
TEST_F(CaptureTest, NamesCountFromOneSkipTakenNamesAndGrowPast999) {
  if (captures > 0) GTEST_SKIP() << "needs a process of its own (the counter lives as long as it)";
  zctest::write_file("image001.tif", "earlier run");
  zctest::write_file("image003.tif", "earlier run");
  fs::create_directory("image004.tif");
  fs::create_symlink("nowhere.tif", "image005.tif");
  std::set<std::string> want = listing(dir_.path());

  auto expect_next = [&](const std::string& name) {
    const Output o = capture();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, "Write image name : " + name + "\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(std::string(zc::Imagename), name);
    want.insert(name);
    EXPECT_EQ(listing(dir_.path()), want);
  };
  auto take = [&](int from, int to) {
    for (int k = from; k <= to; ++k) zctest::write_file(numbered(k), "");
    for (int k = from; k <= to; ++k) want.insert(numbered(k));
  };
  expect_next("image002.tif");
  expect_next("image006.tif");
  take(7, 9);
  expect_next("image010.tif");
  take(11, 99);
  expect_next("image100.tif");
  take(101, 999);
  expect_next("image1000.tif");
  expect_next("image1001.tif");
  EXPECT_EQ(zctest::read_file("image001.tif"), "earlier run");
  EXPECT_EQ(zctest::read_file("image003.tif"), "earlier run");
  EXPECT_FALSE(fs::exists("nowhere.tif"));
}

// A file that cannot be created (the working directory was removed, which
// stops root too) is reported, and its number is used up.
TEST_F(CaptureTest, UncreatableFileIsReportedAndTheCounterMovesOn) {
  zctest::ScratchDir gone;
  fs::current_path(gone.path());
  fs::remove(gone.path());
  const Output o = capture();
  EXPECT_NE(o.result, 0);
  EXPECT_EQ(o.out, "");
  // The fixed line, then which file and why.
  EXPECT_EQ(o.err, "Image file Write Error\n" + std::string(zc::Imagename) +
                       " : No such file or directory\n");
  const int failed = number_of(zc::Imagename);
  ASSERT_GT(failed, 0);

  fs::current_path(dir_.path());
  const Output next = capture();
  EXPECT_EQ(next.result, 0);
  EXPECT_EQ(number_of(zc::Imagename), failed + 1);
}

// A short write in the middle of the file, from the file-size limit, which
// holds for root as well.
TEST_F(CaptureTest, ShortWriteIsReportedAndLeavesNoFile) {
  ASSERT_NO_FATAL_FAILURE(resize(500, 500));
  show_pattern();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit small{200000, saved.rlim_max};
  auto* old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Output o = capture();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  EXPECT_NE(o.result, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "Image file Write Error\n" + std::string(zc::Imagename) + " : File too large\n");
  EXPECT_TRUE(listing(dir_.path()).empty());
}

// A failed allocation says so in one line, writes nothing, and the next
// capture takes the same name.
TEST_F(CaptureTest, FailedAllocationPrintsOneLineAndKeepsTheName) {
  fail_next_buffer = true;
  const Output o = capture();
  fail_next_buffer = false;
  EXPECT_NE(o.result, 0);
  EXPECT_EQ(o.out, "");
  const std::string name = zc::Imagename;
  EXPECT_EQ(o.err, "Image buffer Allocation Error : " + name + "\n");
  EXPECT_TRUE(listing(dir_.path()).empty());

  const Output next = capture();
  EXPECT_EQ(next.result, 0);
  EXPECT_EQ(next.out, "Write image name : " + name + "\n");
}

} // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no server.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  display = zctest::start_xvfb("1280x1024x24");
  if (display.empty()) {
    std::fprintf(stderr, "Xvfb did not report a display\n");
    return 1;
  }
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowPosition(370, 100);
  glutInitWindowSize(500, 500);
  glutCreateWindow("capture-test");
  glutDisplayFunc([] { exposed = true; });
  glutReshapeFunc([](int w, int h) {
    window_w = w;
    window_h = h;
  });
  if (!pump_until([] { return exposed && window_w == 500 && window_h == 500; })) {
    std::fprintf(stderr, "the window was not shown\n");
    zctest::stop_xvfb();
    return 1;
  }
  const int status = RUN_ALL_TESTS();
#ifdef __SANITIZE_ADDRESS__
  // Look for leaks while the GL driver is still loaded: what it has not freed
  // by the time it is unloaded would otherwise be reported as well.
  __lsan_do_leak_check();
#endif
  glutExit(); // while the server still answers
  zctest::stop_xvfb();
  return status;
}
