/*
 * Keeps separate floating-point states for GLUT and for the program. Entering saves the caller's
 * state and loads the library's; leaving does the reverse, so what GLUT changes carries over to
 * its next call. Each side has one slot, not a stack, so a later entry replaces the caller's state
 * saved before. Swaps and bitmap characters ask the frame recorder first, which may make the GLUT
 * call unnecessary.
 */
#include "core/glut_guard.h"

#include <GL/freeglut.h>

#include <cstdlib>

#include "platform/fpu.h"
#include "core/frame_record.h"
#include "core/stop.h"

namespace {
FpuState LibraryState;
FpuState CallerState;
bool Initialised = false;

// A wrapper's return value is computed before the destructor restores the caller's state, so the
// GLUT call runs wholly inside the guard.
struct Guard {
  Guard() { EnterGlutFpuGuard(); }
  ~Guard() { LeaveGlutFpuGuard(); }
};
}  // namespace

void InitGlutFpuGuard() {
  // The library starts from the caller's state with the exceptions masked; the caller then gets
  // its own state back unchanged.
  FpuState current = SaveFpuState();
  MaskAllFpExceptions();
  LibraryState = SaveFpuState();
  RestoreFpuState(current);
  Initialised = true;
}

void EnterGlutFpuGuard() {
  if (!Initialised) InitGlutFpuGuard();
  CallerState = SaveFpuState();
  RestoreFpuState(LibraryState);
}

void LeaveGlutFpuGuard() {
  LibraryState = SaveFpuState();
  RestoreFpuState(CallerState);
}

void SafeGlutInit(int* argc, char** argv) { Guard g; glutInit(argc, argv); }
void SafeGlutInitDisplayMode(unsigned int mode) { Guard g; glutInitDisplayMode(mode); }
void SafeGlutInitWindowPosition(int x, int y) { Guard g; glutInitWindowPosition(x, y); }
void SafeGlutInitWindowSize(int width, int height) { Guard g; glutInitWindowSize(width, height); }
int SafeGlutCreateWindow(const char* title) { Guard g; return glutCreateWindow(title); }
void SafeGlutMainLoop() {
  // Paired by hand: a Guard would still hold the library's state while EndAfterWindowClosed runs.
  EnterGlutFpuGuard();
  glutMainLoop();
  LeaveGlutFpuGuard();
  // The loop returns only when the window has been closed: end as the
  // timer's window check does.
  EndAfterWindowClosed();
}
void SafeGlutPostRedisplay() { Guard g; glutPostRedisplay(); }
// An unchanged frame recorded in a display call is not drawn nor swapped.
void SafeGlutSwapBuffers() {
  // Comes before the guard, so a recorded frame is drawn under the caller's floating-point state.
  if (!FinishRecordedFrame()) return;
  Guard g;
  glutSwapBuffers();
}
void SafeGlutDisplayFunc(void (*callback)()) { Guard g; glutDisplayFunc(callback); }
void SafeGlutReshapeFunc(void (*callback)(int, int)) { Guard g; glutReshapeFunc(callback); }
void SafeGlutKeyboardFunc(void (*callback)(unsigned char, int, int)) { Guard g; glutKeyboardFunc(callback); }
void SafeGlutSpecialFunc(void (*callback)(int, int, int)) { Guard g; glutSpecialFunc(callback); }
void SafeGlutMouseFunc(void (*callback)(int, int, int, int)) { Guard g; glutMouseFunc(callback); }
void SafeGlutMotionFunc(void (*callback)(int, int)) { Guard g; glutMotionFunc(callback); }
void SafeGlutPassiveMotionFunc(void (*callback)(int, int)) { Guard g; glutPassiveMotionFunc(callback); }
void SafeGlutEntryFunc(void (*callback)(int)) { Guard g; glutEntryFunc(callback); }
void SafeGlutTimerFunc(unsigned int delayMs, void (*callback)(int), int value) {
  Guard g;
  glutTimerFunc(delayMs, callback, value);
}
int32_t SafeGlutGet(int state) { Guard g; return glutGet(static_cast<GLenum>(state)); }
void SafeGlutBitmapCharacter(void* font, int character) {
  if (RecordBitmapCharacter(font, character)) return;
  Guard g;
  glutBitmapCharacter(font, character);
}
int SafeGlutBitmapWidth(void* font, int character) { Guard g; return glutBitmapWidth(font, character); }
