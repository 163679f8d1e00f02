// Win32: every exit of a windowed program ends the process at once, once the C
// streams are out. Under Wine, ExitProcess first leaves the Wine server and then
// runs the Unix side's exit handlers (the GL driver's, LLVM's); the server kills
// a process that is still running half a second after it left, a time a loaded
// machine reaches, and the program then ends by SIGKILL instead of its status.
// TerminateProcess leaves nothing to run after it; nothing of this program
// waits for an exit handler.
#include <windows.h>

#include <cstdio>

#include "auxbind.h"

extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (!auxbind::run_exit()) status = 255;
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  __real_exit(status);
}
