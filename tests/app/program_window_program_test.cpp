// A run of the real program finds its own window: a window of the same
// title left on the display (the window of an earlier run that the server
// has not seen go yet) is never clicked, read or asked to close in its
// place.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"

// After the test framework, whose names Xlib's macros (None, Bool) would take.
#include <X11/Xlib.h>

namespace {

// A mapped window titled as the program's, made by the test itself.
class LeftoverWindow {
 public:
  explicit LeftoverWindow(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (d_ == nullptr) return;
    id_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1124, 775, 0, 0, 0);
    XStoreName(d_, id_, testsupport::kProgramWindowTitle);
    XMapWindow(d_, id_);
    XSync(d_, False);
  }
  ~LeftoverWindow() {
    if (d_ != nullptr) XCloseDisplay(d_);
  }
  LeftoverWindow(const LeftoverWindow&) = delete;
  LeftoverWindow& operator=(const LeftoverWindow&) = delete;
  unsigned long Id() const { return id_; }

 private:
  Display* d_ = nullptr;
  unsigned long id_ = 0;
};

class ProgramWindow : public testsupport::ProgramTest {};

// A window of the program's title that stays on the display keeps the run
// from starting the program: the run says so, and neither starts the
// program beside it nor takes that window for the program's.
TEST_F(ProgramWindow, ARunStartsOnlyOnceNoEarlierWindowIsLeftAndNeverTakesOne) {
  LeftoverWindow leftover(display_.Name());
  ASSERT_NE(leftover.Id(), 0u);
  testsupport::ProgramRun run;
  bool stepped = false;
  const testsupport::ProcessResult r = Run(
      run, 60000,
      [&] {
        stepped = true;
        run.Close();
      },
      {}, {}, 3000);
  EXPECT_NE(run.window.id, leftover.Id());
  EXPECT_FALSE(stepped) << "the steps ran with window " << run.window.id;
  EXPECT_EQ(run.pid, 0) << "the program was started beside the leftover window";
  EXPECT_NE(run.failure.find("the window of an earlier run stays on the display"), std::string::npos)
      << run.failure << "\n" << r.stderrText;
}

}  // namespace
