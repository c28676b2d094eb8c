// Guarded calls of the windowing library: each installs the floating-point
// state the library should see, makes the call, remembers what the library
// left and restores the caller's state. They are the only way the program
// calls GLUT.
#pragma once
#include <cstdint>

void InitGlutFpuGuard();
void EnterGlutFpuGuard();
void LeaveGlutFpuGuard();

void SafeGlutInit(int* argc, char** argv);
void SafeGlutInitDisplayMode(unsigned int mode);
void SafeGlutInitWindowPosition(int x, int y);
void SafeGlutInitWindowSize(int width, int height);
int SafeGlutCreateWindow(const char* title);
[[noreturn]] void SafeGlutMainLoop();
void SafeGlutPostRedisplay();
void SafeGlutSwapBuffers();
void SafeGlutDisplayFunc(void (*callback)());
void SafeGlutReshapeFunc(void (*callback)(int, int));
void SafeGlutKeyboardFunc(void (*callback)(unsigned char, int, int));
void SafeGlutSpecialFunc(void (*callback)(int, int, int));
void SafeGlutMouseFunc(void (*callback)(int, int, int, int));
void SafeGlutMotionFunc(void (*callback)(int, int));
void SafeGlutPassiveMotionFunc(void (*callback)(int, int));
void SafeGlutEntryFunc(void (*callback)(int));
void SafeGlutTimerFunc(unsigned int delayMs, void (*callback)(int), int value);
int32_t SafeGlutGet(int state);
void SafeGlutBitmapCharacter(void* font, int character);
int SafeGlutBitmapWidth(void* font, int character);
