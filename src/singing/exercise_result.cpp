/*
 * Scores a finished exercise, files the result and shows it with the ways out of the screen. The
 * first display call in phase 0 runs Evaluate, which turns the take's block and note tables into
 * learner statistics, writes score and statistics, and moves to phase 1; later calls draw from
 * those results. Mouse and keyboard input becomes a pending action in the shared cells, and the
 * next display call carries it out before drawing. The buttons must be created on entry, because
 * that also sets phase 0 and so makes the evaluation run.
 */
#include "singing/exercise_result.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "music/chords.h"
#include "music/pitch.h"
#include "music/song_transpose.h"
#include "gui/toolkit.h"
#include "gui/text_colours.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "users/learner_line.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/replay_options.h"
#include "singing/take_cells.h"
#include "users/lesson_menu.h"
#include "users/score_file.h"

ExerciseResultCells ExerciseResult;

namespace {
ExerciseResultCells& S = ExerciseResult;

// About 23.2 ms. A block is credited to a note once its time lies at least this far past the
// note's PlayedAt: with PlayedAt 1000, a block at 1020 still belongs to the note before, one at
// 1024 to the new note.
constexpr double kHalfBlockMs = 1024.0 / 44.1;  // half a 2048-sample block
constexpr int32_t kOnsetHeard = 8000;

// The order matters: buttonAllowed in kResult picks out Replay by its index 2, so an entry
// inserted before it would put the replay condition on the wrong button.
const ScreenButton kButtons[] = {
    {&ExerciseResult.ExitButton, 0, kResultExitAction, "Click to exit the program",
     "Release Button to exit the program"},
    {&ExerciseResult.ChangeLessonButton, 0, kResultChangeLessonAction, "Click to go to the lesson select menu",
     "Release Button to go to the lesson select menu"},
    {&ExerciseResult.ReplayButton, 0, kResultReplayAction, "Click to replay and analyse your exercise",
     "Release Button to replay and analyse your exercise"},
};

const ScreenTemplate kResult = {
    .cells = &ExerciseResult.Cells,
    .buttons = kButtons,
    .buttonAllowed = [](std::size_t index) { return index != 2 || ResultOffersReplay(); },
    .buttonHit = ExerciseResultButtonHit,
};

// Lines by grade (rows) and outcome 1..3 (columns).
constexpr const char* kResultLines[5][3] = {
    {"Low score: try again -- Okay ?", "You updated your Personal Record: try again -- Okay ?",
     "You set a new HighScore: try again -- Okay ?"},
    {"Okay -- I am pretty sure you can improve that score",
     "You updated your Personal Record: Okay -- I am pretty sure you can improve that score",
     "You set a new HighScore: Okay -- I am pretty sure you can improve that score"},
    {"First Threshold reached: Good -- Thumbs up", "You updated your Personal Record: Getting better -- Thumbs up",
     "You set a new HighScore: Getting better -- Thumbs up"},
    {"Very good -- Clapping", "You updated your Personal Record: Very good -- Clapping",
     "You set a new HighScore: Very good -- Clapping"},
    {"Excellent -- Screaming and jumping", "You updated your Personal Record: Excellent -- Screaming and jumping",
     "You set a new HighScore: Excellent -- Screaming and jumping"},
};

// The types whose takes are judged by pitch block by block, and so go to
// CountNoteSingingStatistics instead of the rhythm count.
bool SingingType(int32_t t) { return t == 0 || t == 3 || t == 4 || t == 5 || t == 6 || t == 14; }

int32_t Points() { return ExerciseTypePoints(CurrentExerciseType); }

// CurrentLesson is 1..29 on this screen; the tables are read only inside them.
int32_t LessonIndex() { return CurrentLesson >= 0 && CurrentLesson <= kLessonCount ? CurrentLesson : 0; }

void SetColour(float r, float g, float b) { glColor4f(r, g, b, 0.4f); }

// How many entries of SongNotes a count may read: n of them, but never past
// the table's end.
int32_t NotesInTable(int32_t n) { return std::clamp(n, 0, kSongTableSize - 1); }

// The strongest attack near a note's start, in ms after the song's start.
// The peak's sample index counts from the start of the capture, and a hold
// of "Wait till Hit" had moved the song's start on by PassedStartTime when
// the song passed the note; the song player judges its timing points the
// same way.
double EarlyOnsetMs(const SongEvent& e) { return e.OnsetPeakPosition / 44100.0 * 1000.0 - e.PassedStartTime; }

// Runs once per visit: it ends by setting phase 1, and the display calls it in phase 0 alone. A
// second run would count the same take into the statistics again.
void Evaluate() {
  ResetScreenTexts();
  // Must be read before RecordScore below stores the new points, since both the outcome and the
  // evaluation text compare against the score from before this take.
  S.PreviousUserScore = GetUserScore(CurrentLesson, CurrentUserId);
  const int32_t t = CurrentExerciseType;
  if (SingingType(t)) {
    // Counted before the files are written, so that WriteUsersFile finds the take's figures
    // already in the learner's record.
    CountNoteSingingStatistics(CurrentLearnerRecord());
  } else if (t == 1 && LessonOptionsCells.WaitTillHit == 0) {
    CountRhythmStatistics(CurrentLearnerRecord(), LessonOptionsCells.BeatAccuracy);
  }
  const int32_t points = Points();
  // The take's statistics, score and place reach the files together: a
  // program killed meanwhile leaves all of the take on file, or none.
  SaveTogether([&] {
    WriteUsersFile();
    // Outcome 1 is no improvement, 2 a personal record, 3 a new high score. With 40 before and 55
    // now it becomes 2, and then 3 if RecordScore returns true. An equal score stays at 1.
    S.ScoreOutcome = 1;
    if (points > S.PreviousUserScore) {
      S.ScoreOutcome = 2;
      if (RecordScore(CurrentLesson, CurrentUserId, CurrentTessitura, points)) S.ScoreOutcome = 3;
    } else {
      // The score is passed on here too, but the return value is not used: without a personal
      // improvement the outcome stays at 1.
      RecordScore(CurrentLesson, CurrentUserId, CurrentTessitura, points);
    }
    // Grade 2 is the row of kResultLines that speaks of the first threshold; from there on the
    // learner's lesson is set to the one after this.
    if (GradeScore(points, CurrentLesson) >= 2) SetUserLesson(CurrentUserId, CurrentLesson + 1);
  });
  S.Cells.ScreenPhase = 1;
  S.Cells.FrameCounter = 0;
}

// Clearing PendingAction matters because the display calls the action handler whenever it is
// non-zero; left set, the same action could be taken up again.
void Leave(ButtonRecord& button, int32_t nextState) {
  InvertButton(button);
  LeaveScreen(S.Cells, nextState);
  PromptLine.clear();
  S.Cells.PendingAction = 0;
}
}  // namespace

// Types without a line of their own, such as 7 and 8, give an empty string, so the caller can draw
// the result without a check.
const char* ExerciseTypeLine(int32_t t) {
  switch (t) {
    case 0: case 4: case 5: case 6: return "Exercise Type: Pitch";
    case 1: return "Exercise Type: Rhythm";
    case 2: return "Exercise Type: Loudness";
    case 3: return "Exercise Type: NoteOk";
    case 9: return "Exercise Type: Interval";
    case 10: return "Exercise Type: LeftOrRight";
    case 11: return "Exercise Type: HowManyNotes";
    case 12: return "Exercise Type: WhichNote";
    case 13: return "Exercise Type: NoteInChord";
    case 14: return "Exercise Type: SingleChordNote";
    case 15: return "Exercise Type: EarTraining";
    case 16: return "Exercise Type: Triad";
    case 17: return "Exercise Type: Seventh";
    case 18: return "Exercise Type: Move Notes";
    case 19: return "Exercise Type: LearningBox";
    case 20: return "Exercise Type: SingleNoteRecognition";
    case 21: return "Exercise Type: IntervalRecognition";
    default: return "";
  }
}

// Outcomes start at 1 and columns at 0, hence the subtraction: grade 4 with outcome 2 reads row 4,
// column 1. Values outside the table give an empty line.
const char* ResultLine(int32_t outcome, int32_t grade) {
  if (grade < 0 || grade > 4 || outcome < 1 || outcome > 3) return "";
  return kResultLines[grade][outcome - 1];
}

// The second argument is the personal score from before the take. The stored score will not do, as
// Evaluate has already recorded the new points by the time this is drawn.
EvaluationLines EvaluationText(int32_t points, int32_t p) {
  const std::string ps = std::to_string(p), now = std::to_string(points);
  if (points > p) return {"You updated your personal high score from " + ps + " to " + now, "Congratulations!"};
  if (points == p) return {"Your old personal high score was " + ps + " no improvement this time " + now,
                           "Try to beat your score"};
  return {"Your old personal high score was " + ps + " This Time you reached " + now,
          "Don't let you down, you can do it! Keep trying!"};
}

// Walks the take's blocks in time order while n follows the note being sung, and adds each usable
// block to the statistics of that note's semitone.
void CountNoteSingingStatistics(UserRecord& record) {
  const int32_t noteCount = NotesInTable(NoteCount);
  // Blocks 0 .. SongBlockCounter - 1 of the take's rows are complete.
  const int32_t blocks = std::clamp(SongBlockCounter, 0, kPitchCurveRows);
  // Both start at -1, so blocks before the first note are skipped and no semitone is in range
  // until a sounding note has set one.
  int32_t n = -1;
  int32_t p = -1;
  for (int32_t k = 0; k < blocks; ++k) {
    // The next note must exist before its start time is read.
    if (n + 1 < noteCount && BlockTimeMs[k] >= SongNotes[n + 1].PlayedAt + kHalfBlockMs) {
      // At most one note is passed per block, so when two notes fall due within the same block the
      // second is taken up by the next one.
      ++n;
      // A rest leaves p at the semitone of the note before. That does no harm, as the test further
      // down skips blocks whose current entry is a rest.
      if (SongNotes[n].Letter != 'r') {
        p = StaffCodeToSemitone(SongNotes[n].StaffCode);
        // Semitones 3 to 63 map to entries 0 to 60 of NoteStats. The note is counted here once,
        // its blocks separately below.
        if (p >= 3 && p <= 63) ++record.NoteStats[p - 3].Notes;
      }
    }
    if (n < 0 || n >= noteCount || SongNotes[n].Letter == 'r' || p < 3 || p > 63) continue;
    NoteSingingStats& e = record.NoteStats[p - 3];
    ++e.BlocksSung;
    if (BlockPitchHit[k] == 2) ++e.BlocksOnPitch;
    const double f = BlockFrequency[k];
    // Frequencies outside this range are left out of the sums, so a stray detection cannot distort
    // the averages. BlocksOnPitch is counted before this test and does not depend on it.
    if (FrequencyTable[p - 3] < f && f < FrequencyTable[p + 4]) {
      ++e.BlocksNear;
      e.SumFrequency += f;
      e.SumLn += std::log(f);
      // Together with SumLn and BlocksNear this is enough to work out mean and spread of the
      // logarithm later without keeping the single blocks.
      e.SumLnSquared += std::log(f) * std::log(f);
    }
  }
}

// The onset of a note counts as heard when its level passes kOnsetHeard:
// OnsetPeakLevel near its start, MidPeakLevel later in the note.
void CountRhythmStatistics(UserRecord& record, int32_t beatAccuracy) {
  // NoteTrackIndex bounds the walk. The loop ends at track - 2 because each length is judged by
  // the entry after it, so n reaches track - 1 at most.
  const int32_t track = NotesInTable(NoteTrackIndex);
  const SongEvent* notes = SongNotes;
  // Index of the entry where the current length began. It stays put across tied entries, so that a
  // tied group is measured as one length.
  int32_t s = 0;
  for (int32_t k = 0; k <= track - 2; ++k) {
    const int32_t n = k + 1;
    // The entry is tied, so its length is not over yet; s is left alone.
    if (notes[k].TieState != 0) continue;
    // A length that runs into a rest is not judged, as there is no attack to mark its end.
    // Measuring starts again at the rest.
    if (notes[n].Letter == 'r') {
      s = n;
      continue;
    }
    // For entries starting at 0 and 8 units, the first tied to the second, and a next note at 16,
    // s is still 0 and the length is 16.
    const int32_t d = Round(notes[n].StartUnits - notes[s].StartUnits);
    // Counts the entries of the tied group with a heard attack, going backwards from k while the
    // entry before is tied and has the same letter.
    int32_t a = 0;
    int32_t j = k;
    do {
      if (notes[j].OnsetPeakLevel > kOnsetHeard || notes[j].MidPeakLevel > kOnsetHeard) ++a;
      --j;
    } while (j >= 0 && (notes[j].TieState == 1 || notes[j].TieState == 2) && notes[j].Letter == notes[k].Letter);
    // Lengths of 4 to 64 units in steps of 4 use entries 0 to 15, so 16 units go to entry 3. Other
    // lengths are not counted.
    if (d >= 4 && d <= 64 && d % 4 == 0) {
      RhythmStats& r = record.RhythmStats[d / 4 - 1];
      // How late the onset came against the note's start.
      const double dev = EarlyOnsetMs(notes[n]) - notes[n].StartMs;
      // BeatAccuracy counts in steps of 10 ms. With a peak at sample 88,200, PassedStartTime 500
      // and StartMs 1480, the onset lies at 1500 and dev is 20; an accuracy of 3 allows 30, so it
      // is within tolerance.
      const double tolerance = 10.0 * beatAccuracy;
      if (notes[k].Letter == 'r') {
        ++r.Rests;
        // Any attack heard during a rest spoils it, and its timing is then not judged.
        if (a > 0) {
          ++r.RestsMissed;
        } else {
          if (std::fabs(dev) <= tolerance) ++r.RestsInTolerance;
          // The 240 ms window is separate from the learner's tolerance: it decides which
          // deviations enter the sums, so that one far-off onset does not dominate them.
          if (std::fabs(dev) <= 240) {
            ++r.RestsInWindow;
            r.RestsSum += dev;
            r.RestsSumSquares += dev * dev;
          }
        }
      } else {
        ++r.Notes;
        // More than one attack means a held note was struck again. A strong level later in the
        // following note also rules the timing out.
        if (a > 1 || notes[n].MidPeakLevel >= kOnsetHeard) {
          ++r.NotesMissed;
        } else {
          if (std::fabs(dev) <= tolerance) ++r.NotesInTolerance;
          if (std::fabs(dev) <= 240) {
            ++r.NotesInWindow;
            r.NotesSum += dev;
            r.NotesSumSquares += dev * dev;
          }
        }
      }
    }
    s = n;
  }
}

void CreateExerciseResultButtons() {
  // Makes the next display call evaluate the take, so this belongs to entering the screen after a
  // take and not to a mere redraw.
  S.Cells.ScreenPhase = 0;
  CreateButton(0, S.ExitButton, PushButton, 710, 830, 230, 248, IdleState, 1, "Exit", nullptr);
  CreateButton(0, S.ChangeLessonButton, PushButton, 710, 830, 208, 226, IdleState, 1, "ChangeLesson", nullptr);
  CreateButton(0, S.ReplayButton, PushButton, 840, 920, 208, 226, IdleState, 1, "Replay", nullptr);
  S.Font = 2;
}

void ExerciseResultMouse(int button, int state, int x, int y) { TemplateMouse(kResult, button, state, x, y); }
void ExerciseResultMotion(int x, int y) { TemplateMotion(kResult, x, y); }
void ExerciseResultPassiveMotion(int x, int y) { TemplatePassiveMotion(kResult, x, y); }
int32_t ExerciseResultButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kResult, rec); }

void ExerciseResultKeyboard(unsigned char key, int, int) {
  if (S.Cells.ScreenPhase != 1) return;
  if (TemplateKeyboardAlert(kResult, key)) return;
  if (EditFieldCode != 0) return;
  // Return does the button's work only while ChangeLesson has the focus; otherwise the key brings
  // up a hint. The action waits for the next display call.
  if (key == 13 && FocusedButton == &S.ChangeLessonButton) {
    S.Cells.PendingAction = kResultChangeLessonAction;
    return;
  }
  SetAlertLines(key == 13 ? "Click \"ChangeLesson\"" : "Click \"ChangeLesson\" or hit <Return>", "to return to the lessons choice menu",
                "");
  AlertFollowUp = 0;
}

void ExerciseResultSpecialKey(int, int, int) {
  if (S.Cells.ScreenPhase == 1 && !AlertShown()) ClearAlertLines();
}

// Needs a recording as well as one of these six lessons. Both the drawing of the button and the
// permission to use it ask here, so the two cannot disagree.
bool ResultOffersReplay() {
  if (RecordedBlockCount <= 0) return false;
  switch (LessonScreenState(CurrentLesson)) {
    case ScreenSingLowestNoteLesson:
    case ScreenSingHighestNoteLesson:
    case ScreenSingMiddleNoteLesson:
    case ScreenSingMissingNoteLesson:
    case ScreenSingMissingSeventhNoteLesson:
    case ScreenArpeggiateChordLesson: return true;
    default: return false;
  }
}

void DrawExerciseResultButtons() {
  DrawButton(S.ExitButton);
  DrawButton(S.ChangeLessonButton);
  if (ResultOffersReplay()) DrawButton(S.ReplayButton);
}

void DrawScoreOverviewUserScore() {
  int32_t tessitura = 0;
  ScoreGrade grade = 0;
  const int32_t score = GetUserScoreGrade(CurrentLesson, CurrentUserId, tessitura, grade);
  DrawBitmapText(S.Font, std::to_string(score), 300, 540);
  DrawBitmapText(S.Font, TessituraName(tessitura), 430, 540);
}

void DrawScoreOverviewBestScore() {
  int32_t holder = 0, tessitura = 0;
  ScoreGrade grade = 0;
  std::string name;
  const int32_t best = GetBestScoreGrade(CurrentLesson, holder, tessitura, grade, name);
  SetColour(0, 0, 0);
  DrawBitmapText(S.Font, std::to_string(best), 530, 540);
  DrawBitmapText(S.Font, TessituraName(tessitura), 620, 540);
  // The holder's name takes the grade's colour when it is someone else, and stays black when the
  // learner holds the best score.
  if (holder != CurrentUserId) SetGradeColour(grade);
  // The holder's name ends inside the score overview's frame.
  DrawBitmapText(S.Font, TextFittingWidth(name, 912 - 4 - 710), 710, 540);
  SetColour(0, 0, 0);
}

// Source 1 is stopped in each case because the feedback clip plays on it and would otherwise sound
// on into the next screen.
void HandleExerciseResultAction() {
  switch (RunToolkitActions(kResult)) {
    case kResultExitAction:
      StopSource(Sources[1]);
      Leave(S.ExitButton, ScreenQuit);
      break;
    case kResultChangeLessonAction:
      StopSource(Sources[1]);
      PrepareExerciseOptions();
      Leave(S.ChangeLessonButton, ScreenLessonMenu);
      break;
    case kResultReplayAction:
      StopSource(Sources[1]);
      CreateReplayOptionsButtons();
      ReplayFromResult = 1;
      Leave(S.ReplayButton, ScreenReplayOptions);
      break;
    default:
      break;
  }
}

void ExerciseResultDisplay() {
  ScreenCells& c = S.Cells;
  if (c.ScreenPhase == 0) {
    Evaluate();
    return;
  }
  if (c.ScreenPhase != 1) return;
  // Handled before drawing, and the frame is still drawn afterwards even when the action has just
  // left the screen.
  if (c.PendingAction != 0 || c.QueuedAction != 0) HandleExerciseResultAction();
  const int32_t f = S.Font;
  BeginScreenFrame();
  SetColour(0, 0, 0);
  DrawBitmapText(f, std::string("Exercise Title: ") + LessonTitles[LessonIndex()], 30, 650);
  DrawBitmapText(f, ExerciseTypeLine(CurrentExerciseType), 470, 650);
  const int32_t points = Points();
  const ScoreGrade grade = GradeScore(points, CurrentLesson);
  // Gives pictures 0 to 37, each held for five frames, before the cycle starts over.
  DrawMascotFrame((c.FrameCounter % 190) / 5);
  SetColour(0, 0, 0);
  DrawBitmapText(f, ResultLine(S.ScoreOutcome, grade), 30, 390);
  // The counter is 0 on the first drawn frame, so the clip starts with the second, when the screen
  // is already visible. The grade is the offset into the feedback clips, which must therefore lie
  // in grade order.
  if (c.FrameCounter == 1) {
    StopSource(Sources[1]);
    PlayBufferOnSource(Sources[1], SampleBuffer(kFeedbackClipFirst + grade));
  }
  DrawLearnerLine(f, 630, 30, 470, 605);
  DrawRule(25, 930, 623);

  DrawTitledFrame(f, "Score Overview: ", 25, 532, 912, 580);
  SetColour(0, 0, 0);
  DrawBitmapText(f, "Lesson:", 30, 560);
  DrawBitmapText(f, "PersonalScore", 300, 560);
  DrawBitmapText(f, "Tessit.", 430, 560);
  DrawBitmapText(f, "HighScore ", 530, 560);
  DrawBitmapText(f, "Tessit. ", 620, 560);
  DrawBitmapText(f, "Who: ", 710, 560);
  DrawBitmapText(f, LessonTitles[LessonIndex()], 30, 540);
  DrawScoreOverviewUserScore();
  DrawScoreOverviewBestScore();

  SetColour(kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b);
  DrawBitmapText(f, "This Exercise Score: ", 30, 495);
  SetGradeColour(grade);
  OutlineRect(25, 465, 912, 488, -6);
  SetColour(0, 0, 0);
  DrawBitmapText(f, "Your Score for this Exercise:", 30, 470);
  SetGradeColour(grade);
  DrawBitmapText(f, std::to_string(points), 300, 470);

  DrawTitledFrame(f, "Evaluation: ", 25, 310, 912, 408);
  SetColour(0, 0, 0);
  const EvaluationLines e = EvaluationText(points, S.PreviousUserScore);
  DrawBitmapText(f, e.first, 30, 350);
  DrawBitmapText(f, e.second, 30, 330);

  DrawTitledFrame(f, "Control:", 465, 202, 928, 250);
  SetColour(0, 0, 0);
  DrawBitmapText(f, "Exit Program ....", 470, 230);
  DrawBitmapText(f, "Choose new Lesson  ......", 470, 208);

  DrawExerciseResultButtons();
  EndScreenFrame(11, "Check Your Progress");
  if (++c.FrameCounter >= kResultFrameWrap) c.FrameCounter = 0;
}
