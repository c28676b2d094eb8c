// Preloaded into the program by the start-up tests: while the file named by
// SONOPTRA_FRAME_GATE exists, the program stops itself (SIGSTOP) after each
// frame it shows (by a swap, or by copying the back buffer to the window),
// once the X server holds that frame. A test then reads every frame in the
// window while the program stands still, however quickly the program draws
// them, and lets it go on with SIGCONT.
#include <GL/glx.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {
void Gate(Display* display) {
  static const char* const gate = std::getenv("SONOPTRA_FRAME_GATE");
  if (gate == nullptr || access(gate, F_OK) != 0) return;
  XSync(display, False);
  raise(SIGSTOP);
}

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);
CopySubBuffer RealCopy = nullptr;
void GatedCopy(Display* display, GLXDrawable drawable, int x, int y, int width, int height) {
  RealCopy(display, drawable, x, y, width, height);
  Gate(display);
}

using GetProc = __GLXextFuncPtr (*)(const GLubyte*);
__GLXextFuncPtr Gated(GetProc real, const GLubyte* name) {
  const __GLXextFuncPtr f = real(name);
  if (f == nullptr || std::strcmp(reinterpret_cast<const char*>(name), "glXCopySubBufferMESA") != 0) return f;
  RealCopy = reinterpret_cast<CopySubBuffer>(f);
  return reinterpret_cast<__GLXextFuncPtr>(GatedCopy);
}
}  // namespace

extern "C" {
void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Swap = void (*)(Display*, GLXDrawable);
  static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  real(display, drawable);
  Gate(display);
}

__GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
  static const GetProc real = reinterpret_cast<GetProc>(dlsym(RTLD_NEXT, "glXGetProcAddress"));
  return Gated(real, name);
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
  static const GetProc real = reinterpret_cast<GetProc>(dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
  return Gated(real, name);
}
}
