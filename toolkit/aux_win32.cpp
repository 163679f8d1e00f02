// The AUX-style layer over Win32 and WGL, for the console program: main()
// opens the window itself, so no WinMain. The loop is our own PeekMessage
// loop, which gives the AUX rule directly (idle handler, every waiting
// message, then at most one draw).
#include "auxbind.h"
#include "auxkit.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kClassName = "zcAuxWindow";

using namespace auxbind;

HWND window = nullptr;
HDC dc = nullptr;
HGLRC context = nullptr;

// The first WM_SIZE arrives inside auxInitWindow, before a reshape handler
// can be bound; the loop hands the size over on its first pass.
bool reshape_due = true;
int clientw = 0, clienth = 0;
int mousex = 0, mousey = 0;
int buttons_down = 0;
int wheel_delta = 0; // high-resolution wheels send parts of a notch
// A button's handlers read the pointer where the button went: the live cursor
// may be elsewhere by then (under Wine on a loaded machine a pick at a press
// has been seen to miss, as if made where the pointer had been before).
bool in_button = false;

// The program's name for its messages: the invocation name without folder
// and without ".exe", as the user knows the command.
char progbuf[64];
const char* program_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  std::snprintf(progbuf, sizeof progbuf, "%s", base);
  size_t n = std::strlen(progbuf);
  if (n > 4 && _stricmp(progbuf + n - 4, ".exe") == 0) progbuf[n - 4] = '\0';
  return progbuf;
}

[[noreturn]] void cannot_open(const char* what) {
  const unsigned long err = GetLastError();
  if (err)
    std::fprintf(stderr, "%s: cannot open an OpenGL window: %s (Windows error %lu).\n", progname,
                 what, err);
  else
    std::fprintf(stderr, "%s: cannot open an OpenGL window: %s.\n", progname, what);
  std::exit(-1);
}


// WM_CHAR carries the character as typed, so letters keep their case and the
// keyboard layout is respected; the arrows have no character and come from
// WM_KEYDOWN, where their virtual-key codes are the AUX codes 37 to 40.
void on_char(WPARAM c) {
  // Escape comes from WM_KEYDOWN, once.
  if (c != AUX_ESCAPE && delivered_char(static_cast<unsigned int>(c))) run_key(static_cast<int>(c));
}

void on_mouse(int button, int event, LPARAM lp) {
  modifiers =
      (GetKeyState(VK_SHIFT) < 0 ? AUX_SHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? AUX_CTRL : 0);
  // Client coordinates, sign-extended: with the capture held they may lie outside.
  mousex = static_cast<short>(LOWORD(lp));
  mousey = static_cast<short>(HIWORD(lp));
  // Keep the release for us when it happens outside the window, as X does.
  if (event == AUX_MOUSEDOWN) {
    if (buttons_down == 0) SetCapture(window);
    buttons_down |= button;
  } else {
    buttons_down &= ~button;
    if (buttons_down == 0) ReleaseCapture();
  }
  in_button = true;
  run_mouse(button, event, mousex, mousey);
  in_button = false;
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_SIZE:
    // A minimised window reports 0 x 0; the drawing area keeps its size.
    if (wp == SIZE_MINIMIZED) return 0;
    clientw = LOWORD(lp);
    clienth = HIWORD(lp);
    // Until the loop's first pass the handler is not bound yet; that pass delivers it.
    if (context && !reshape_due) deliver_reshape(clientw, clienth);
    return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    took = true;
    return 0;
  }
  case WM_ERASEBKGND:
    return 1; // GL paints the whole client area
  case WM_CHAR:
    on_char(wp);
    return 0;
  case WM_KEYDOWN:
    switch (wp) {
    case VK_ESCAPE: run_key(AUX_ESCAPE); break;
    case VK_LEFT: run_key(AUX_LEFT); break;
    case VK_UP: run_key(AUX_UP); break;
    case VK_RIGHT: run_key(AUX_RIGHT); break;
    case VK_DOWN: run_key(AUX_DOWN); break;
    default: break;
    }
    return 0;
  case WM_LBUTTONDOWN: on_mouse(AUX_LEFTBUTTON, AUX_MOUSEDOWN, lp); return 0;
  case WM_LBUTTONUP: on_mouse(AUX_LEFTBUTTON, AUX_MOUSEUP, lp); return 0;
  case WM_RBUTTONDOWN: on_mouse(AUX_RIGHTBUTTON, AUX_MOUSEDOWN, lp); return 0;
  case WM_RBUTTONUP: on_mouse(AUX_RIGHTBUTTON, AUX_MOUSEUP, lp); return 0;
  case WM_MBUTTONDOWN: on_mouse(AUX_MIDDLEBUTTON, AUX_MOUSEDOWN, lp); return 0;
  case WM_MBUTTONUP: on_mouse(AUX_MIDDLEBUTTON, AUX_MOUSEUP, lp); return 0;
  case WM_MOUSEMOVE:
    mousex = static_cast<short>(LOWORD(lp));
    mousey = static_cast<short>(HIWORD(lp));
    return 0;
  case WM_MOUSEWHEEL: {
    wheel_delta += GET_WHEEL_DELTA_WPARAM(wp);
    const int notches = wheel_delta / WHEEL_DELTA;
    wheel_delta -= notches * WHEEL_DELTA;
    run_wheel(notches);
    return 0;
  }
  case WM_CAPTURECHANGED:
    buttons_down = 0;
    return 0;
  case WM_CLOSE:
  case WM_DESTROY:
    std::exit(0);
  default:
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// A pixel format with at least what the mode asks for, checked after the
// choice: ChoosePixelFormat returns its nearest match, which may lack a
// property (a depth buffer, double buffering) that drawing relies on.
void set_pixel_format() {
  const bool want_double = (displaymode & AUX_DOUBLE) != 0;
  const bool want_depth = (displaymode & AUX_DEPTH) != 0;
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof pfd);
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (want_double ? PFD_DOUBLEBUFFER : 0);
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = want_depth ? 24 : 0;
  pfd.iLayerType = PFD_MAIN_PLANE;
  SetLastError(0);
  int format = ChoosePixelFormat(dc, &pfd);
  if (format == 0) cannot_open("no pixel format");
  PIXELFORMATDESCRIPTOR got;
  if (!DescribePixelFormat(dc, format, sizeof got, &got)) cannot_open("no pixel format");
  const bool ok = got.iPixelType == PFD_TYPE_RGBA && (got.dwFlags & PFD_SUPPORT_OPENGL) &&
                  (!want_double || (got.dwFlags & PFD_DOUBLEBUFFER)) &&
                  (!want_depth || got.cDepthBits > 0);
  if (!ok) {
    SetLastError(0);
    cannot_open(want_depth ? "no RGB pixel format with the double buffer and depth buffer asked for"
                           : "no RGB pixel format with the buffers asked for");
  }
  if (!SetPixelFormat(dc, format, &got)) cannot_open("the pixel format cannot be set");
}

} // namespace

int auxInitWindow(const char* title) {
  progname = program_name(title);
  // The drawing area must be the pixels asked for, not a scaled bitmap of them.
  SetProcessDPIAware();

  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof wc);
  // CS_OWNDC: the one device context of the window stays valid for WGL.
  wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) cannot_open("the window class cannot be registered");

  // The position and size name the drawing area; the frame goes around it.
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  RECT r = {winx, winy, winx + winw, winy + winh};
  AdjustWindowRect(&r, style, FALSE);
  window = CreateWindowExA(0, kClassName, title, style, r.left < 0 ? 0 : r.left,
                           r.top < 0 ? 0 : r.top, r.right - r.left, r.bottom - r.top, nullptr,
                           nullptr, instance, nullptr);
  if (!window) cannot_open("no window");
  dc = GetDC(window);
  if (!dc) cannot_open("no device context");
  set_pixel_format();
  context = wglCreateContext(dc);
  if (!context) cannot_open("no OpenGL context");
  if (!wglMakeCurrent(dc, context)) cannot_open("the OpenGL context cannot be made current");
  if (!glGetString(GL_VERSION)) cannot_open("no current OpenGL context");

  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(window);
  RECT client;
  GetClientRect(window, &client);
  clientw = client.right - client.left;
  clienth = client.bottom - client.top;
  return 1;
}

void auxMainLoop(AUXMAINPROC draw) {
  for (;;) {
    if (idle) idle();
    took = false;
    if (reshape_due) {
      reshape_due = false;
      deliver_reshape(clientw, clienth);
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) std::exit(0);
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (took && draw) draw();
    if (!idle) WaitMessage();
  }
}

// auxWake's event, made on first use by whichever thread comes first; the
// wait that sees it set resets it.
static HANDLE wakeevent() {
  static const HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return e;
}

void auxWaitEvent(int ms) {
  HANDLE e = wakeevent();
  MsgWaitForMultipleObjects(e ? 1 : 0, e ? &e : nullptr, FALSE, ms, QS_ALLINPUT);
}

void auxWake(void) {
  if (HANDLE e = wakeevent()) SetEvent(e);
}

void auxSwapBuffers(void) {
  if (displaymode & AUX_DOUBLE)
    SwapBuffers(dc);
  else
    glFlush();
}

void auxGetMouseLoc(int* x, int* y) {
  POINT p;
  if (!in_button && window && GetCursorPos(&p) && ScreenToClient(window, &p)) {
    mousex = p.x;
    mousey = p.y;
  }
  *x = mousex;
  *y = mousey;
}
