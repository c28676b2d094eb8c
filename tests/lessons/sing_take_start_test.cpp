// When a singing take begins, against the frame on which its bar is full:
// each singing lesson runs from its options through its bar (the chord's
// yellow bar, or the arpeggio lesson's count-off) on the program's own timer,
// on a clock of the test's own that moves only as the timer sleeps, the
// capture waits and the frames cost. Its microphone delivers samples at the
// sample rate on that clock, so the moment the take's first sample was heard
// is known exactly. A learner who starts singing when the chord's bar is full
// finds that sample within one tick of the frame, whatever the frames cost,
// and the take holds nothing heard before it. The count-off's bar is its
// clicks' sound: the take begins where the bar ends in what the microphone
// heard, however late a frame shows it; while the frames keep up that too is
// within a tick of the full bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/learner.h"
#include "core/program_cells.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/util.h"
#include "lesson_fixture.h"
#include "lessons/singing/arpeggio_lesson.h"
#include "lessons/singing/sing_lessons.h"
#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/generator.h"
#include "music/lesson_tables.h"
#include "singing/capture.h"
#include "singing/song_player.h"
#include "support/helpers.h"
#include "support/singing_fixture.h"
#include "support/test_environment.h"
#include "support/virtual_time.h"

namespace {

struct Lesson {
  const char* name;
  int32_t number, state;
  void (*display)();
  int32_t barStep;  // the progress value that fills the bar
  bool soundBar;     // the bar is counted off in the capture's blocks
  int32_t* progress;
  uint8_t* takeStarted;
};

const Lesson kLessons[] = {
    {"sing the lowest note", 8, ScreenSingLowestNoteLesson, SingTriadNoteLessonDisplay, 5, false,
     &SingTriadNoteLesson.Progress, &SingTriadNoteLesson.TakeStarted},
    {"sing the highest note", 11, ScreenSingHighestNoteLesson, SingTriadNoteLessonDisplay, 5, false,
     &SingTriadNoteLesson.Progress, &SingTriadNoteLesson.TakeStarted},
    {"sing the middle note", 13, ScreenSingMiddleNoteLesson, SingTriadNoteLessonDisplay, 5, false,
     &SingTriadNoteLesson.Progress, &SingTriadNoteLesson.TakeStarted},
    {"sing the missing note", 19, ScreenSingMissingNoteLesson, SingMissingNoteLessonDisplay, 5, false,
     &SingMissingNoteLesson.Progress, &SingMissingNoteLesson.TakeStarted},
    {"sing the missing note (7th)", 24, ScreenSingMissingSeventhNoteLesson, SingMissingNoteLessonDisplay, 5, false,
     &SingMissingNoteLesson.Progress, &SingMissingNoteLesson.TakeStarted},
    {"arpeggiate chord", 25, ScreenArpeggiateChordLesson, ArpeggiateChordLessonDisplay, 3, true,
     &ArpeggiateChordLesson.Progress, &ArpeggiateChordLesson.TakeStarted},
};

struct Load {
  const char* name;
  int32_t displayMs, stallEvery, stallMs;
};
const Load kLoads[] = {{"idle", 0, 0, 0}, {"busy", 30, 7, 250}};

class SingTakeStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
    testsupport::EnsureTestWindow();
    previous_ = lessontest::UseRecordingLayer(layer_);
    SetCaptureDeviceIo(&time_);
    SetSongSoundIo(&song_);
    std::filesystem::create_directories(dir_.path() + "/ResourceFiles");
    DataFolder = dir_.path() + "/";
    CurrentTessitura = 2;
    CurrentKey = 0;
    MsPerBeat = 500;
    MeterBeats = 3;
    MeterUnit = 4;
    PickupUnits = 0;
    PixelsPerMs = 0.1f;
    testsupport::ResetPlainTakeOptions();
    SeedRandom(23);
  }
  void TearDown() override {
    StopCapture();
    StopAllVoices();
    SetVoiceSoundLayer(previous_);
    SetCaptureDeviceIo(nullptr);
    SetSongSoundIo(nullptr);
  }

  // One part of chords in 27..39 (a triad; the last part).
  static void SetPart() {
    ExercisePart p;
    p.FirstNote = 0;
    p.LastNote = CurrentLesson == 25 ? 2 : 0;
    p.Mode = 0;
    p.LowNote = 27;
    p.HighNote = 39;
    p.BaseNote = 27;
    p.Assist = 0;
    p.Kind = 9;
    ExerciseParts[0] = p;
    ExerciseParts[1] = ExercisePart{};
  }

  void Enter(const Lesson& l) {
    CreateSingTriadNoteLessonButtons();
    CreateSingMissingNoteLessonButtons();
    CreateArpeggiateChordLessonButtons();
    SingTriadNoteLesson.Actions = SingMissingNoteLesson.Actions = ArpeggiateChordLesson.Actions = ScreenCells{};
    SingTriadNoteLesson.Instrument = SingMissingNoteLesson.Instrument = ArpeggiateChordLesson.Instrument = Flute;
    CurrentLesson = l.number;
    SetPart();
    *l.progress = 1;
    ScreenState = l.state;
    time_.display = l.display;
    TickNumber = 0;
    TickOrigin = time_.NowMs();
  }

  testsupport::VirtualTime time_;
  testsupport::SilentSong song_;
  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
  testsupport::TempDir dir_;
};

TEST_F(SingTakeStart, TheTakeBeginsWithinATickOfTheFullBar) {
  for (const Load& load : kLoads)
    for (const Lesson& l : kLessons) {
      SCOPED_TRACE(std::string(l.name) + ", " + load.name);
      Enter(l);
      time_.displayMs = time_.stallEvery = time_.stallMs = 0;
      for (int32_t i = 0; i < 200 && *l.progress != 4; ++i) time_.Tick();
      ASSERT_EQ(*l.progress, 4) << "the options";
      time_.displayMs = load.displayMs;
      time_.stallEvery = load.stallEvery;
      time_.stallMs = load.stallMs;
      ScreenCells& actions = l.number == 25 ? ArpeggiateChordLesson.Actions
                                            : (l.number >= 19 ? SingMissingNoteLesson.Actions : SingTriadNoteLesson.Actions);
      actions.PendingAction = actions.QueuedAction = l.number == 25 ? kArpeggioGo : kSingGo;
      // The bar's last frame: the tick that leaves the bar's step for the
      // take; the count-off's bar begins when its capture starts.
      double barShown = -1, firstHeard = -1, countOffFrom = -1;
      for (int32_t i = 0; i < 4000 && ScreenState == l.state && firstHeard < 0; ++i) {
        const int32_t before = *l.progress;
        time_.Tick();
        if (*l.progress == l.barStep && countOffFrom < 0 && CaptureRunning != 0) countOffFrom = time_.StartedAt();
        if (before == l.barStep && *l.progress == 6) barShown = time_.now;
        if (*l.progress == 6 && *l.takeStarted != 0) firstHeard = time_.NextSampleHeardAt();
      }
      ASSERT_GE(barShown, 0) << "no full bar";
      ASSERT_GE(firstHeard, 0) << "no take";
      const double afterBar = firstHeard - barShown;
      std::printf("%s, %s: the take's first sample %.1f ms after the full bar\n", l.name, load.name, afterBar);
      if (l.soundBar) {
        ASSERT_GE(countOffFrom, 0) << "no count-off";
        const double barMs = 4 * MsPerBeat * MeterBeats / MeterUnit;
        EXPECT_NEAR(firstHeard - countOffFrom, Round(barMs / kTickPeriodMs) * kTickPeriodMs, 0.5)
            << "the take begins where the count-off's bar ends in its sound";
        if (load.displayMs > 0) continue;
      }
      EXPECT_GE(afterBar, 0) << "the take holds sound from before the bar was full";
      EXPECT_LE(afterBar, kTickPeriodMs) << "the take's first sample was heard " << afterBar
                                         << " ms after the full bar";
      StopCapture();
    }
}

}  // namespace
