// The exercise result screen through the window callbacks: the outcome and
// grade of a run with its texts and feedback clip, the records and the
// learner's place, and the singing and rhythm statistics of a take.
#include "singing/exercise_result.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <algorithm>
#include <cmath>

#include "music/song_events.h"
#include "media/sample_bank.h"
#include "music/generator.h"
#include "core/util.h"
#include "gui/text_colours.h"
#include "singing/sung_judging.h"
#include "users/screens_fixture.h"
#include "support/test_environment.h"

namespace {

constexpr int32_t kNameInterval = 9;  // lesson 4's exercise type; lesson 4's maximum is 400

// The sample bank's buffers and sources, as the start screen's first bank
// step makes them (the clips themselves stay empty: the test looks at which
// buffer the general source is given).
bool OpenSampleBank() {
  if (alutInit(nullptr, nullptr) != AL_TRUE) return false;
  LoadSampleBankStep(320);
  return true;
}

// The buffer on the general source, or 0.
ALuint ClipOnGeneralSource() {
  ALint buffer = 0;
  alGetSourcei(Sources[1], AL_BUFFER, &buffer);
  return static_cast<ALuint>(buffer);
}

class ExerciseResultTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    if (IsSkipped()) return;
    if (!OpenSampleBank()) SONOPTRA_MISSING() << "no sound device (the test sound server)";
    Install();
    AddUser("Olga");
    SetUserTessitura(2, 2);
    Select(1);
    ClearTake();
    LessonOptionsCells.WaitTillHit = 0;
    LessonOptionsCells.BeatAccuracy = 12;
  }
  // A finished run of lesson `lesson` with these points, evaluated and shown
  // for `frames` frames.
  void Finish(int32_t lesson, int32_t type, int32_t points, int frames = 2) {
    CurrentLesson = lesson;
    CurrentExerciseType = type;
    *ExerciseTypePointsCell(type) = points;
    S.Cells.ScreenPhase = 0;  // as a lesson leaves it for every entry
    ScreenState = ScreenExerciseResult;
    Tick();  // the evaluation
    Tick(frames);
  }
  // No take: no notes, no blocks.
  static void ClearTake() {
    for (int32_t i = 0; i <= 8; ++i) SongNotes[i] = SongEvent{};
    NoteCount = 0;
    NoteTrackIndex = 0;
    SongBlockCounter = -1;
  }
  ExerciseResultCells& S = ExerciseResult;
};

TEST_F(ExerciseResultTest, OutcomeGradeTextsAndFeedbackClip) {
  struct Case {
    int32_t stored, othersBest, points;
    int32_t outcome, grade;
    const char* line;
    const char* evaluation;
  } cases[] = {
      {0, 0, 0, 1, 0, "Low score: try again -- Okay ?",
       "Your old personal high score was 0 no improvement this time 0"},
      {0, 0, 100, 3, 1, "You set a new HighScore: Okay -- I am pretty sure you can improve that score",
       "You updated your personal high score from 0 to 100"},
      {0, 390, 300, 2, 3, "You updated your Personal Record: Very good -- Clapping",
       "You updated your personal high score from 0 to 300"},
      {300, 390, 300, 1, 3, "Very good -- Clapping",
       "Your old personal high score was 300 no improvement this time 300"},
      {380, 390, 200, 1, 2, "First Threshold reached: Good -- Thumbs up",
       "Your old personal high score was 380 This Time you reached 200"},
      {0, 0, 133, 3, 2, "You set a new HighScore: Getting better -- Thumbs up",
       "You updated your personal high score from 0 to 133"},
      {100, 390, 360, 2, 4, "You updated your Personal Record: Excellent -- Screaming and jumping",
       "You updated your personal high score from 100 to 360"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    Scores.fill(ScoreRecord{});
    CreateScoreFile();
    if (c.othersBest > 0) RecordScore(4, 1, 3, c.othersBest);
    if (c.stored > 0) RecordScore(4, CurrentUserId, 2, c.stored);
    SetUserLesson(CurrentUserId, 12);
    StopSource(Sources[1]);
    alSourcei(Sources[1], AL_BUFFER, 0);
    Finish(4, kNameInterval, c.points);
    EXPECT_EQ(S.ScoreOutcome, c.outcome);
    EXPECT_EQ(S.PreviousUserScore, c.stored);
    EXPECT_EQ(GradeScore(c.points, 4), c.grade);
    EXPECT_STREQ(ResultLine(S.ScoreOutcome, c.grade), c.line);
    EXPECT_EQ(EvaluationText(c.points, c.stored).first, c.evaluation);
    // The clip of the grade, once, on the second frame shown.
    EXPECT_EQ(ClipOnGeneralSource(), SampleBuffers[248 + c.grade]);
    alSourcei(Sources[1], AL_BUFFER, 0);
    Tick(5);
    EXPECT_EQ(ClipOnGeneralSource(), 0u);  // not started again
    // The stored score only ever goes up; a grade of 2 or better moves the
    // place to the next lesson, also back from a later one.
    EXPECT_EQ(GetUserScore(4, CurrentUserId), std::max(c.stored, c.points));
    EXPECT_EQ(GetUserLesson(CurrentUserId), c.grade >= 2 ? 5 : 12);
    int32_t holder = 0, t = 0, g = 0;
    std::string name;
    GetBestScoreGrade(4, holder, t, g, name);
    EXPECT_EQ(holder, c.outcome == 3 ? CurrentUserId : (c.othersBest > 0 ? 1 : 0));
    ClickOn(S.ChangeLessonButton);
    EXPECT_EQ(ScreenState, ScreenLessonMenu);
    EXPECT_EQ(S.Cells.ScreenPhase, 0);
  }
  Restart();  // the records reached the score file
  EXPECT_EQ(GetUserScore(4, CurrentUserId), 360);
}

TEST_F(ExerciseResultTest, EvaluationTexts) {
  EXPECT_EQ(EvaluationText(5, 3).second, "Congratulations!");
  EXPECT_EQ(EvaluationText(3, 3).second, "Try to beat your score");
  EXPECT_EQ(EvaluationText(2, 3).second, "Don't let you down, you can do it! Keep trying!");
  EXPECT_STREQ(ExerciseTypeLine(3), "Exercise Type: NoteOk");
  EXPECT_STREQ(ExerciseTypeLine(17), "Exercise Type: Seventh");
  EXPECT_STREQ(ExerciseTypeLine(18), "Exercise Type: Move Notes");
  EXPECT_STREQ(ExerciseTypeLine(5), "Exercise Type: Pitch");
  EXPECT_STREQ(ExerciseTypeLine(7), "");
}

TEST_F(ExerciseResultTest, NoteOkPointsCountTenTimesAndLessonTwentyNineLeadsToThirty) {
  Finish(8, 3, 37);
  EXPECT_EQ(GetUserScore(8, CurrentUserId), 370);
  Finish(29, kNameInterval + 6, 1800);  // grade 4 of lesson 29 (maximum 2000)
  EXPECT_EQ(GetUserLesson(CurrentUserId), 30);
}

TEST_F(ExerciseResultTest, SingingBlocksAreCountedForTheNoteBeingSungUpToTheLastNote) {
  SongNotes[0].PlayedAt = 0, SongNotes[0].Letter = 'c', SongNotes[0].StaffCode = 180;    // semitone 27
  SongNotes[1].PlayedAt = 100, SongNotes[1].Letter = 'e', SongNotes[1].StaffCode = 200;  // semitone 31
  // The table's end entry: never a note of the take.
  SongNotes[2].PlayedAt = 150, SongNotes[2].Letter = 'g', SongNotes[2].StaffCode = 220;
  NoteCount = 2;
  // Blocks go on after the last note's start: they belong to it, and no
  // note after the last is looked at.
  const int32_t times[] = {0, 46, 93, 139, 186, 232};
  const int32_t hits[] = {2, 2, 1, 2, 3, 2};
  const double frequencies[] = {262, 262, 500, 330, 329, 160};
  for (int32_t k = 0; k < 6; ++k) {
    BlockTimeMs[k] = times[k];
    BlockPitchHit[k] = hits[k];
    BlockFrequency[k] = frequencies[k];
  }
  BlockTimeMs[6] = 280, BlockPitchHit[6] = 2, BlockFrequency[6] = 330;  // the block being analysed: not counted
  SongBlockCounter = 6;
  Finish(8, 0, 10);
  const UserRecord& r = Users[1];
  const NoteSingingStats& c = r.NoteStats[27 - 3];
  const NoteSingingStats& e = r.NoteStats[31 - 3];
  EXPECT_EQ(c.Notes, 1);
  EXPECT_EQ(c.BlocksSung, 2);     // blocks 1 and 2 (block 0 lies before 0 + 23.2 ms)
  EXPECT_EQ(c.BlocksOnPitch, 1);
  EXPECT_EQ(c.BlocksNear, 1);     // 262 Hz; 500 Hz lies above the band
  EXPECT_DOUBLE_EQ(c.SumFrequency, 262);
  EXPECT_NEAR(c.SumLn, std::log(262.0), 1e-12);
  EXPECT_EQ(e.Notes, 1);
  EXPECT_EQ(e.BlocksSung, 3);
  EXPECT_EQ(e.BlocksOnPitch, 2);
  EXPECT_EQ(e.BlocksNear, 2);     // 330 and 329 Hz; 160 Hz lies below
  EXPECT_EQ(r.NoteStats[35 - 3].Notes, 0);
  Restart();
  EXPECT_EQ(Users[1].NoteStats[31 - 3].BlocksSung, 3);  // written with the evaluation
  // Other exercise types count nothing here.
  Finish(4, kNameInterval, 10);
  EXPECT_EQ(Users[1].NoteStats[31 - 3].BlocksSung, 3);
}

// The onsets as the sung-pitch judging records them: the peak's sample index
// counted from the start of the capture, and the song's start moved on by
// PassedStartTime where a hold delayed it.
TEST_F(ExerciseResultTest, RhythmDeviationsAreCountedByLengthClass) {
  auto note = [](int32_t i, char letter, double units, int32_t ms, int32_t onsetSample, int32_t passed = 0) {
    SongEvent& n = SongNotes[i];
    n.Letter = letter;
    n.StartUnits = units;
    n.StartMs = ms;
    n.OnsetPeakPosition = onsetSample;
    n.PassedStartTime = passed;
  };
  note(0, 'c', 0, 0, 0);
  note(1, 'd', 16, 500, 22491);         // 10 ms late
  note(2, 'e', 32, 1000, 57330);        // 300 ms late
  note(3, 'r', 48, 1500, 0);
  note(4, 'f', 52, 1625, 0);
  note(5, 'g', 68, 2125, 0);
  NoteCount = 6;
  NoteTrackIndex = 4;  // the last notes were not handed on
  struct Case {
    int32_t beatAccuracy;
    uint8_t waitTillHit;
    int32_t notes, inTolerance, inWindow;
  } cases[] = {{12, 0, 2, 1, 1}, {0, 0, 2, 0, 1}, {12, 1, 0, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.beatAccuracy * 10 + k.waitTillHit);
    Users[1].RhythmStats = {};
    LessonOptionsCells.BeatAccuracy = k.beatAccuracy;
    LessonOptionsCells.WaitTillHit = k.waitTillHit;
    Finish(5, 1, 10);
    const RhythmStats& r = Users[1].RhythmStats[3];  // 16 units: class 3
    EXPECT_EQ(r.Notes, k.notes);
    EXPECT_EQ(r.NotesInTolerance, k.inTolerance);
    EXPECT_EQ(r.NotesInWindow, k.inWindow);
    EXPECT_NEAR(r.NotesSum, k.inWindow * 10.0, 1e-9);
    EXPECT_EQ(r.Rests, 0);
    for (int32_t m = 0; m < 16; ++m) EXPECT_EQ(Users[1].RhythmStats[m].Notes, m == 3 ? k.notes : 0) << m;
  }
  // A note whose song start a hold had moved on by 400 ms: its onset 910 ms
  // into the capture is 10 ms late.
  Users[1].RhythmStats = {};
  LessonOptionsCells.WaitTillHit = 0;
  LessonOptionsCells.BeatAccuracy = 12;
  note(1, 'd', 16, 500, 40131, 400);
  NoteTrackIndex = 2;
  Finish(5, 1, 10);
  EXPECT_EQ(Users[1].RhythmStats[3].NotesInTolerance, 1);
  EXPECT_NEAR(Users[1].RhythmStats[3].NotesSum, 10.0, 1e-9);
}

// A clapped take as the judging leaves it: every onset kept by
// RecordNoteOnsetLevel as the song reaches the note, then the evaluation,
// and the lateness of each onset against its note's start in the users file.
TEST_F(ExerciseResultTest, RhythmOfATakeAsTheJudgingRecordsIt) {
  for (int32_t i = 0; i <= 4; ++i) {
    SongEvent& e = SongNotes[i];
    e.Letter = 'c';
    e.StartUnits = 16 * i;
    e.StartMs = 500 * i;
    e.LengthMs = 500;
  }
  NoteCount = 4;
  SongStartTime = 0;
  const int32_t lateMs[] = {0, 20, -30, 100};
  for (int32_t i = 1; i < 4; ++i) {
    const int32_t at = SongNotes[i].StartMs + lateMs[i];
    // An early onset is heard while the song is still on the note before.
    SongNoteIndex = lateMs[i] < 0 ? i - 1 : i;
    SongTimeMs = at;
    RecordNoteOnsetLevel(Round(at * 44.1) - 300, 12000, 300);
  }
  NoteTrackIndex = 4;
  LessonOptionsCells.BeatAccuracy = 5;  // 50 ms
  Finish(5, 1, 10);
  Restart();
  const RhythmStats& r = Users[1].RhythmStats[3];  // quarter notes
  EXPECT_EQ(r.Notes, 3);
  EXPECT_EQ(r.NotesMissed, 0);
  EXPECT_EQ(r.NotesInTolerance, 2);  // 20 ms late and 30 ms early
  EXPECT_EQ(r.NotesInWindow, 3);
  EXPECT_NEAR(r.NotesSum, 20 - 30 + 100, 1e-6);
  EXPECT_NEAR(r.NotesSumSquares, 20 * 20 + 30 * 30 + 100 * 100, 1e-3);
}

TEST_F(ExerciseResultTest, KeysShowAlertsAndExitEndsTheProgram) {
  Finish(4, kNameInterval, 50);
  Key('x');
  EXPECT_EQ(AlertLines[0], "Click \"ChangeLesson\" or hit <Return>");
  EXPECT_EQ(AlertLines[1], "to return to the lessons choice menu");
  Key(13);  // dismisses
  EXPECT_FALSE(AlertShown());
  Key(13);  // the focus is not on ChangeLesson
  EXPECT_EQ(AlertLines[0], "Click \"ChangeLesson\"");
  Key(27);
  FocusedButton = &S.ChangeLessonButton;
  LessonOptionsCells.BeatAccuracy = -99;
  Key(13);
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_EQ(LessonOptionsCells.BeatAccuracy,
            LessonOptionTable[4].BeatAccuracy);  // the lesson's options back in their cells
  Finish(4, kNameInterval, 50);
  EXPECT_EQ(S.PreviousUserScore, 50);  // every entry evaluates again
  ClickOn(S.ExitButton);
  EXPECT_EQ(ScreenState, ScreenQuit);
}

TEST_F(ExerciseResultTest, Picture) {
  RecordScore(4, 1, 3, 390);
  Finish(4, kNameInterval, 300);
  SavePicture("exercise_result");
  const guitest::Picture p = Picture();
  EXPECT_GT(p.Dark(30, 388, 500, 404), 100);                // the result line
  EXPECT_GT(p.Near(300, 468, 330, 484, kGradeOlive.r, kGradeOlive.g, kGradeOlive.b), 5);  // this run's 300 in olive
  // The administrator holds the best, grade 4 red.
  EXPECT_GT(p.Near(710, 538, 760, 554, kTextRed.r, kTextRed.g, kTextRed.b), 5);
  // The lesson by its title: "Interval Names", not its folder's name "Lesson1".
  EXPECT_GT(p.Dark(30 + 9 * 23, 648, 30 + 9 * 30, 662), 20);  // "l Names" after "Exercise Title: Interva"
  EXPECT_GT(p.Dark(30 + 9 * 8, 538, 30 + 9 * 14, 552), 20);   // "l Names" in the Lesson column
  EXPECT_EQ(p.Dark(30 + 9 * 14 + 2, 538, 295, 552), 0);
}

// A holder with the longest name the fields take: the name is cut with
// "..." inside the score overview's frame.
TEST_F(ExerciseResultTest, TheBestScoresHolderFitsTheScoreOverview) {
  const int32_t id = AddUser("Maximilian-Alexander_Wolfgang-Bartholome");
  ASSERT_NE(id, 0);
  RecordScore(4, id, 3, 390);
  Finish(4, kNameInterval, 300);
  SavePicture("exercise_result_long_holder");
  const guitest::Picture p = Picture();
  EXPECT_GT(p.Near(710, 538, 800, 554, kTextRed.r, kTextRed.g, kTextRed.b), 20);
  EXPECT_EQ(p.Count(908, 536, 1124, 556, [](int r, int g, int b) { return r > 150 && g < 60 && b < 60; }), 0)
      << "the name past the frame";
}

}  // namespace
