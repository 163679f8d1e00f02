// A small AUX-style window and event layer: one window with a GL context,
// key, mouse, reshape and idle callbacks, and a main loop that never returns.
// The viewer calls only these operations, so the same viewer sources build
// over freeglut (aux_glut.cpp) and over Win32 (aux_win32.cpp).
#pragma once

// Display-mode flags for auxInitDisplayMode; the X11 and Win32 toolkits
// number the depth flag differently, and programs pass the sum of the flags.
#define AUX_RGB 0
#define AUX_RGBA AUX_RGB
#define AUX_SINGLE 0
#define AUX_DOUBLE 2
#ifdef _WIN32
#define AUX_DEPTH 256
#else
#define AUX_DEPTH 32
#endif

// Mouse buttons and events for auxMouseFunc.
#define AUX_LEFTBUTTON 1
#define AUX_RIGHTBUTTON 2
#define AUX_MIDDLEBUTTON 4
#define AUX_MOUSEDOWN 16
#define AUX_MOUSEUP 32

// Key codes: letters and digits are their ASCII codes with the case kept.
#define AUX_RETURN 13
#define AUX_ESCAPE 27
#define AUX_SPACE 32
#define AUX_LEFT 37
#define AUX_UP 38
#define AUX_RIGHT 39
#define AUX_DOWN 40

// Bindings the key table holds, all codes together.
#define AUX_MAXBINDINGS 200

// Event record handed to mouse handlers: data holds the window-relative
// pointer position and the button.
#define AUX_WINDOWX 0
#define AUX_WINDOWY 1
#define AUX_MOUSESTATUS 3
struct AUX_EVENTREC {
  int event; // AUX_MOUSEDOWN or AUX_MOUSEUP
  int data[4];
};

typedef void (*AUXKEYPROC)(void);
typedef void (*AUXMOUSEPROC)(AUX_EVENTREC*);
typedef void (*AUXRESHAPEPROC)(int width, int height);
typedef void (*AUXIDLEPROC)(void);
typedef bool (*AUXEXITPROC)(void);
typedef void (*AUXMAINPROC)(void);
// Mouse wheel: notches turned, positive away from the user.
typedef void (*AUXWHEELPROC)(int notches);

// Set before auxInitWindow.
void auxInitDisplayMode(unsigned int mode);
void auxInitPosition(int x, int y, int width, int height);

// Opens the window and makes its GL context current; Escape is then bound to
// end the program with status 0. When no display or no suitable GL context
// can be had, one line on stderr and exit status -1: it never returns
// without a context. Returns 1.
int auxInitWindow(const char* title);

// Every handler bound to a code runs, in the order bound. A binding beyond
// AUX_MAXBINDINGS is refused with one line on stderr.
void auxKeyFunc(int key, AUXKEYPROC handler);
// button: AUX_LEFTBUTTON, AUX_RIGHTBUTTON or AUX_MIDDLEBUTTON; event:
// AUX_MOUSEDOWN or AUX_MOUSEUP. Handlers run in the order bound.
void auxMouseFunc(int button, int event, AUXMOUSEPROC handler);
// Called for every turn of the mouse wheel; without it the wheel does nothing.
void auxWheelFunc(AUXWHEELPROC handler);
// Called with the drawing-area size when the window is first shown and
// whenever its size changes (and possibly on exposes).
void auxReshapeFunc(AUXRESHAPEPROC handler);
// Called over and over; while it is set the loop never blocks.
void auxIdleFunc(AUXIDLEPROC handler);
// Called once when the program ends through exit, before anything else of
// the exit; false from it makes the exit status 255.
void auxExitFunc(AUXEXITPROC handler);

// Repeats: the idle handler; every waiting event; then one call of draw if a
// handler took any (a bound key or button, a reshape, an expose). Never
// returns; closing the window ends the program with status 0.
[[noreturn]] void auxMainLoop(AUXMAINPROC draw);

// Modifier keys held at the event a handler runs for (a bound key or
// button): the sum of these.
#define AUX_SHIFT 1
#define AUX_CTRL 2
int auxGetModifiers(void);

// For an idle handler with nothing to do: returns when an event is waiting,
// when auxWake was called since the last return, or after at most ms
// milliseconds.
void auxWaitEvent(int ms);
// From any thread, at any time (before auxInitWindow too): the wait in
// progress, or else the next one, returns at once. For a thread that hands
// the idle handler something to draw.
void auxWake(void);

void auxSwapBuffers(void);
// Pointer position in pixels from the top-left corner of the drawing area,
// y growing downwards.
void auxGetMouseLoc(int* x, int* y);

// Text for overlays, in one of two bitmap fonts: AUX_FONT_FIXED (fixed width)
// or AUX_FONT_SMALL (smaller, proportional). auxDrawText draws text with its
// baseline's left end at window pixel (x, y), counted from the lower-left
// corner, in the current colour, over whatever is there; it leaves the GL
// state as it found it, but for the raster position. Only printable ASCII is
// drawn. Where the toolkit has no font, nothing is drawn and widths are 0.
#define AUX_FONT_FIXED 0
#define AUX_FONT_SMALL 1
void auxDrawText(int font, int x, int y, const char* text);
// auxTextBatch(1) opens a batch: text is then only queued, in the colour
// current at each call, until auxTextBatch(0) draws all of it (over what was
// drawn meanwhile). Cheaper where there is much text.
void auxTextBatch(int open);
// Width of text in pixels.
int auxTextWidth(int font, const char* text);
// Distance between two lines' baselines, in pixels.
int auxTextHeight(int font);
