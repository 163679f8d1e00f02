// A window that reports on stdout what the toolkit hands it, so the tests can
// check the loop rule, the key codes and the binding table from outside.
#include <GL/gl.h>

#include <cstdio>
#include <initializer_list>

#include "auxkit.h"

namespace {

long idlecalls = 0;

void say(const char* what) { std::printf("%s\n", what); }

void key_a1() { say("key a 1"); }
void key_a2() { say("key a 2"); }
void key_A() { say("key A"); }
void key_5() { say("key 5"); }
void key_space() { say("key 32"); }
void key_return() { say("key 13"); }
void key_left() { say("key 37"); }
void key_up() { say("key 38"); }
void key_right() { say("key 39"); }
void key_down() { say("key 40"); }
void key_i() { std::printf("idle %ld\n", idlecalls); }

// The rest of the table goes to 'z', so one press shows every filler in order.
int fillers = 0;
void key_z() {
  static int seen = 0;
  std::printf("z %d\n", seen);
  seen = (seen + 1) % fillers;
}

void mouse(AUX_EVENTREC* e) {
  int x, y;
  auxGetMouseLoc(&x, &y);
  std::printf("mouse %d %d %d %d\n", e->data[AUX_MOUSESTATUS], e->event, x, y);
}

void reshape(int w, int h) {
  glViewport(0, 0, w, h);
  std::printf("reshape %d %d\n", w, h);
}

void idle() { ++idlecalls; }

void draw() {
  glClearColor(0.0f, 0.5f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  auxSwapBuffers();
  say("draw");
}

} // namespace

int main(int, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  auxInitDisplayMode(AUX_RGB | AUX_DOUBLE | AUX_DEPTH);
  auxInitPosition(100, 100, 300, 200);
  auxInitWindow(argv[0]);
  auxIdleFunc(idle);
  auxReshapeFunc(reshape);
  auxKeyFunc('a', key_a1);
  auxKeyFunc('a', key_a2);
  auxKeyFunc('A', key_A);
  auxKeyFunc('5', key_5);
  auxKeyFunc(AUX_SPACE, key_space);
  auxKeyFunc(AUX_RETURN, key_return);
  auxKeyFunc(AUX_LEFT, key_left);
  auxKeyFunc(AUX_UP, key_up);
  auxKeyFunc(AUX_RIGHT, key_right);
  auxKeyFunc(AUX_DOWN, key_down);
  auxKeyFunc('i', key_i);
  const int used = 11;
  fillers = AUX_MAXBINDINGS - used;
  for (int k = 0; k < fillers; ++k) auxKeyFunc('z', key_z);
  auxKeyFunc('z', key_z); // one too many: refused
  for (int b : {AUX_LEFTBUTTON, AUX_RIGHTBUTTON, AUX_MIDDLEBUTTON}) {
    auxMouseFunc(b, AUX_MOUSEDOWN, mouse);
    auxMouseFunc(b, AUX_MOUSEUP, mouse);
  }
  auxMainLoop(draw);
}
