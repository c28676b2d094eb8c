#include "core/glut_guard.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "platform/fpu.h"
#include "core/frame_record.h"
#include "core/stop.h"

namespace {
FpuState LibraryState;
FpuState CallerState;
bool Initialised = false;

struct Guard {
  Guard() { EnterGlutFpuGuard(); }
  ~Guard() { LeaveGlutFpuGuard(); }
};
}  // namespace

void InitGlutFpuGuard() {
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
  if (!FinishRecordedFrame()) return;
  Guard g;
  if (CopyRecordedFrame()) return;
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
// A bitmap font's widths never change; every frame's text asks for them.
int SafeGlutBitmapWidth(void* font, int character) {
  struct Widths {
    void* font;
    std::array<int, 256> width;
  };
  static std::vector<Widths> known;
  if (character < 0 || character > 255) {
    Guard g;
    return glutBitmapWidth(font, character);
  }
  auto it = std::find_if(known.begin(), known.end(), [&](const Widths& w) { return w.font == font; });
  if (it == known.end()) {
    known.push_back({font, {}});
    it = known.end() - 1;
    it->width.fill(-1);
  }
  int& width = it->width[static_cast<std::size_t>(character)];
  if (width < 0) {
    Guard g;
    width = glutBitmapWidth(font, character);
  }
  return width;
}
