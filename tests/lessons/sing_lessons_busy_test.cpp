// The sing-a-chord-note lessons run by the program's own timer on a machine
// that is busy (slow frames, long stalls), the learner singing each asked
// note (rendered from the sung samples) into the test sound server's pipe
// microphone from the moment the take begins. The take keeps pace with its
// sound, so it ends when its note does; a lesson that ends normally leaves
// the last take's sound in its recording file and its blocks in the
// learner's statistics.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "lessons/singing/sing_lessons.h"
#include "media/sample_bank.h"
#include "music/generator.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/capture.h"
#include "singing/song_player.h"
#include "support/busy_timer.h"
#include "support/helpers.h"
#include "support/microphone_lesson.h"
#include "support/singing_fixture.h"
#include "support/sung_notes.h"
#include "singing/exercise_result.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kNoteMs = 4800;  // four beats at tempo 50

struct LessonRun {
  int32_t takes = 0;
  int32_t mostWaiting = 0;          // the largest capture backlog a take tick met
  std::vector<int32_t> points;      // pitch points of each take
  std::vector<int32_t> toDoShown;   // "Exercises To Do" on each take's first feedback frame
  int32_t sungPitch = -1;           // the last take's note
};

class SingLessonBusy : public testsupport::MicrophoneLessonTest {
 protected:
  SingLessonBusy() : MicrophoneLessonTest("Ilse", 2, 2400) {}

  // A lesson of two one-note parts (a triad on C, then one on D), sung take
  // by take.
  LessonRun SingLesson(const testsupport::ChordNoteLesson& lesson) {
    SingLessonCells& C = *lesson.cells;
    const int32_t index = FindUserIndex(learner_);
    ResetUserStatistics(index);
    WriteUsersFile();
    EnterChordNoteLesson(lesson, {{26, 27, 27}, {28, 29, 27}}, 11);
    LessonRun run;
    testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(static_cast<std::size_t>(kRate) * 120, 0));
    int32_t lastProgress = C.Progress;
    const bool ended = RunChordNoteLesson(lesson, {5, 0, 0}, {40, 300, 10}, 120000, [&](testsupport::BusyTimer& timer) {
      if (C.Progress == 6 && C.TakeStarted != 0) run.mostWaiting = std::max(run.mostWaiting, timer.CapturedSamplesWaiting());
      if (C.Progress == 6 && lastProgress != 6) {
        // The take begins with the next tick: the learner sings the note.
        const std::vector<int16_t> note = testsupport::SungNote(SongNotes[0].Pitch, kNoteMs / 2);
        microphone.Place(microphone.Written(), note);
        microphone.Place(microphone.Written() + note.size(), note);
        run.sungPitch = SongNotes[0].Pitch;
      }
      if (C.Progress == 7 && lastProgress == 6) {
        run.points.push_back(PitchPoints);
        ++run.takes;
      }
      if (C.Progress == 7 && C.Frame == 1 && run.toDoShown.size() < static_cast<std::size_t>(run.takes))
        run.toDoShown.push_back(C.ExercisesToDo);
      lastProgress = C.Progress;
    });
    EXPECT_TRUE(ended) << "the lesson did not end: progress " << C.Progress;
    microphone.Stop();
    EXPECT_EQ(ScreenState, ScreenExerciseResult);
    ExerciseResult.Cells.ScreenPhase = 0;
    ExerciseResultDisplay();  // the evaluation
    return run;
  }
};

// The loudest 10 ms of the recording file past its lead, and its length.
struct RecordingFile {
  std::size_t samples = 0;
  int32_t loudest = 0;
};
RecordingFile ReadRecording() {
  const std::string bytes = testsupport::ReadFile(DataFolder + "ResourceFiles/soundout.raw");
  RecordingFile f;
  f.samples = bytes.size() / 2;
  for (std::size_t i = 2 * kCaptureBlockSamples; i + 1 < bytes.size(); i += 2)
    f.loudest = std::max(f.loudest, std::abs(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                                  (static_cast<uint8_t>(bytes[i + 1]) << 8))));
  return f;
}

TEST_F(SingLessonBusy, TakesKeepPaceAndTheLastTakeIsKeptAndCounted) {
  const LessonRun run = SingLesson(testsupport::kSingLowestNote);
  std::printf("lesson 8: takes %d, points", run.takes);
  for (int32_t p : run.points) std::printf(" %d", p);
  std::printf(", largest capture backlog %.2f s\n", run.mostWaiting / double(kRate));
  ASSERT_EQ(run.takes, 2);
  // About 103 blocks a take, most of them sung on the note.
  for (int32_t p : run.points) EXPECT_GT(p, 60);
  EXPECT_EQ(run.toDoShown, (std::vector<int32_t>{1, 0}));
  // However the frames come, a take never falls seconds behind its sound.
  EXPECT_LT(run.mostWaiting, 2 * kRate);
  // The recording file holds the last take, sung.
  const RecordingFile file = ReadRecording();
  EXPECT_EQ(file.samples, static_cast<std::size_t>(RecordedSampleCount));
  EXPECT_GT(file.samples, static_cast<std::size_t>(kRate * 4));
  EXPECT_GT(file.loudest, 5000);
  // And the learner's statistics count its blocks on the sung note.
  ReadUsersFile();
  const NoteSingingStats& e = Users[FindUserIndex(learner_)].NoteStats[run.sungPitch - 3];
  EXPECT_EQ(e.Notes, 1);
  EXPECT_GT(e.BlocksOnPitch, 60);
}

}  // namespace
