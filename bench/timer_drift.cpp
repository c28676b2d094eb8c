// Records when the timer's ticks draw, with a cheap draw, and reports how far
// each lies from the 46.44 ms grid. Needs an X display (Xvfb will do).
//
//   bench_timer_drift [seconds]   (default 60)
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/glut_guard.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"

namespace {
double Seconds = 60;
std::vector<double> DrawTimes;  // ms of the monotonic clock at each draw
std::vector<int> DrawTicks;     // the TickNumber each draw saw
double Origin = 0;

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void Report() {
  // The draw that sees TickNumber n (n >= 2) is due at origin + (n - 1) periods.
  // Draws the window system asks for (exposure) see a repeated number and are skipped.
  double worst = 0, sum = 0, firstHalf = 0, secondHalf = 0;
  int n = 0;
  const int count = static_cast<int>(DrawTimes.size());
  for (int k = 1; k < count; ++k) {
    if (DrawTicks[k] < 2 || DrawTicks[k] == DrawTicks[k - 1]) continue;
    const double drift = DrawTimes[k] - (Origin + (DrawTicks[k] - 1) * kTickPeriodMs);
    worst = std::max(worst, std::fabs(drift));
    sum += drift;
    (k < count / 2 ? firstHalf : secondHalf) += drift;
    ++n;
  }
  std::printf("ticks: %d over %.1f s\n", n, Seconds);
  std::printf("mean drift from the grid: %+.3f ms\n", n ? sum / n : 0.0);
  std::printf("worst drift: %.3f ms (goal: within 1 ms)\n", worst);
  std::printf("mean drift, first half %+.3f ms, second half %+.3f ms (no accumulation: about equal)\n",
              firstHalf / std::max(1, count / 2 - 2), secondHalf / std::max(1, count - count / 2));
}

void CheapDisplay() {
  if (DrawTimes.empty()) {
    TickNumber = 0;
    TickOrigin = TickTime;
    Origin = NowMs();
  }
  DrawTimes.push_back(NowMs());
  DrawTicks.push_back(TickNumber);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_QUADS);
  glVertex3f(10, 10, -5);
  glVertex3f(110, 10, -5);
  glVertex3f(110, 110, -5);
  glVertex3f(10, 110, -5);
  glEnd();
  SafeGlutSwapBuffers();
  if (DrawTimes.size() > Seconds * 1000.0 / kTickPeriodMs) {
    Report();
    std::exit(0);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) Seconds = std::atof(argv[1]);
  InitGlutFpuGuard();
  SafeGlutInit(&argc, argv);
  SafeGlutInitDisplayMode(GLUT_DOUBLE | GLUT_ALPHA);
  SafeGlutInitWindowSize(WindowWidth, WindowHeight);
  SafeGlutCreateWindow("sonoptra");
  InitProjection();
  ClearScreenTables();
  RegisterScreen(ScreenStart, {CheapDisplay});
  ScreenState = ScreenStart;
  SafeGlutDisplayFunc(DisplayCallback);
  TickTime = SafeGlutGet(GLUT_ELAPSED_TIME);
  LastTimerArm = TickTime;
  SafeGlutTimerFunc(46, TimerCallback, 1);
  SafeGlutMainLoop();
}
