// What RegisterFloorRoutines hands the lower floors, seen from the lower
// floor that calls it, and that every test starts with the floors wired as
// start-up wires them, whatever an earlier test registered in their place.
#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/terminate_screen.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/screens.h"
#include "core/sound_watch.h"
#include "course/exercise_options.h"
#include "music/lesson_tables.h"
#include "support/program_cells.h"

namespace {

// A lost sound device leads the window to the terminate screen from any
// screen but that one and the quit; with nothing registered the sound watch
// still reports the loss and the window stays where it is.
TEST(FloorRoutines, ALostSoundDeviceShowsTheTerminateScreen) {
  struct Case {
    int32_t state;
    bool registered;
    int32_t stateAfter;
    int32_t startFailure;
  } cases[] = {
      {ScreenLessonMenu, true, ScreenTerminate, 3},
      {ScreenExerciseOptions, true, ScreenTerminate, 3},
      {ScreenTerminate, true, ScreenTerminate, 0},
      {ScreenQuit, true, ScreenQuit, 0},
      {ScreenLessonMenu, false, ScreenLessonMenu, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << (c.registered ? " registered" : " nothing registered"));
    testsupport::ResetProgramCells();
    if (!c.registered) RegisterSoundLossScreen(nullptr);
    SoundDeviceLost = 1;
    ScreenState = c.state;
    EXPECT_TRUE(WatchSoundDevices());
    EXPECT_EQ(ScreenState, c.stateAfter);
    EXPECT_EQ(StartFailure, c.startFailure);
  }
}

// Preparing a lesson builds the options screen's controls through the
// registered builder; one a test put in its place is gone after the reset.
TEST(FloorRoutines, PreparingALessonBuildsTheOptionsControlsWithTheRegisteredBuilder) {
  static int built = 0;
  RegisterExerciseOptionsControls([] { ++built; });
  ExerciseOptions.Controls.CountOff.Caption = "";
  CurrentLesson = 25;
  PrepareExerciseOptions();
  EXPECT_EQ(built, 1);
  EXPECT_EQ(ExerciseOptions.Controls.CountOff.Caption, "") << "the program's builder ran beside the test's";

  testsupport::ResetProgramCells();
  CurrentLesson = 25;
  PrepareExerciseOptions();
  EXPECT_EQ(built, 1) << "the test's builder outlived the reset";
  EXPECT_EQ(ExerciseOptions.Controls.CountOff.Caption, "withFirstNote") << "no builder after the reset";
}

// The screens the dispatch draws come from the top floor's table.
TEST(FloorRoutines, EveryScreenOfTheProgramIsInTheDispatchTables) {
  for (int32_t state : {ScreenStart, ScreenTerminate, ScreenLessonMenu, ScreenExerciseOptions, ScreenLessonLoader,
                        ScreenExerciseResult, ScreenReplayOptions, ScreenReplayPlayer, ScreenMatchNoteLesson,
                        ScreenArpeggiateChordLesson})
    EXPECT_TRUE(ScreenHasDisplay(state)) << state;
  ClearScreenTables();
  EXPECT_FALSE(ScreenHasDisplay(ScreenLessonMenu));
  testsupport::ResetProgramCells();
  EXPECT_TRUE(ScreenHasDisplay(ScreenLessonMenu)) << "the reset left the tables empty";
}

}  // namespace
