// The move-notes lesson driven through its real display and input routines
// in the test window: questions, judging and points, the helps' caps, the
// ding-dong buffers given back when the lesson is left, a lesson file
// without a last part, a stale code at entry, and dragging a note.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/picture.h"
#include "lesson_fixture.h"
#include "lessons/chord_intro/move_notes.h"
#include "lessons/chord_intro/note_handles.h"
#include "media/image_sets.h"
#include "media/sample_bank.h"
#include "music/chord_player.h"
#include "music/note_panel.h"
#include "music/pitch.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/take_cells.h"
#include "support/list_keys.h"
#include "support/helpers.h"
#include "support/stop_check.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {

MoveNotesLessonCells& M = MoveNotesLesson;

struct Part {
  int32_t first, last, mode, low, high, base;
};

class MoveNotesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
    const std::string clip = lessontest::BuiltClip();
    if (clip.empty()) SONOPTRA_MISSING() << "needs the built data folder's ding-dong clip";
    testsupport::EnsureTestWindow();
    previous_ = lessontest::UseRecordingLayer(layer_);

    DataFolder = dir_.path() + "/";
    std::filesystem::create_directories(DataFolder + "Sounds");
    std::filesystem::create_directories(DataFolder + "ResourceFiles");
    std::filesystem::copy_file(clip, DataFolder + "Sounds/PurrloDingDong.ogg");
    CreateUsersFile("Admin", "HushCode42");
    ReadUsersFile();
    CurrentUserId = AddUser("Lena");
    ASSERT_GT(CurrentUserId, 0);
    CurrentTessitura = 3;  // the parts' pitches as written
    CurrentLesson = 27;
    CurrentKey = 0;
    NextTickDelay = 30;
    SetParts({{0, 0, 0, 26, 27, 27}, {1, 1, 0, 26, 27, 27}});
    CreateMoveNotesLessonButtons();
    M.Actions = ScreenCells{};
    M.Frame = LessonFrameCounter{};
    ListOpen = 0;
    EditingActive = 0;
    EditFieldCode = 0;
    ClearAlertLines();
    ScreenState = ScreenMoveNotesLesson;
    MoveNotesPoints = 0;
    SeedRandom(77);
  }

  void TearDown() override {
    if (CurrentVoiceSoundLayer() == &layer_) {
      StopAllVoices();
      SetVoiceSoundLayer(previous_);
    }
  }

  static void SetParts(const std::vector<Part>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      ExercisePart p;
      p.FirstNote = parts[i].first;
      p.LastNote = parts[i].last;
      p.Mode = parts[i].mode;
      p.LowNote = parts[i].low;
      p.HighNote = parts[i].high;
      p.BaseNote = parts[i].base;
      p.Kind = i + 1 == parts.size() ? 9 : 5;
      ExerciseParts[i] = p;
    }
    ExercisePart end;
    end.FirstNote = end.LastNote = parts.back().last + 1;
    ExerciseParts[parts.size()] = end;
  }

  void Frame() { MoveNotesLessonDisplay(); }

  bool RunUntil(int32_t progress, int32_t max = 1500) {
    for (int32_t i = 0; i < max; ++i) {
      if (ScreenState != ScreenMoveNotesLesson) return false;
      if (M.Progress == progress) return true;
      Frame();
    }
    return false;
  }

  void ReachQuestion() {
    ASSERT_TRUE(RunUntil(MoveNotesGetExerciseAnswer));
    Frame();
    ASSERT_TRUE(M.QuestionReady);
  }

  void Act(int32_t code) {
    M.Actions.PendingAction = code;
    M.Actions.QueuedAction = code;
    Frame();
    ASSERT_EQ(M.Actions.PendingAction, 0) << "code " << code << " was not performed";
  }

  // The learner's notes: voice at place k (lowest first) of the correct
  // chord takes the given pitch.
  static void Answer(const std::vector<int32_t>& pitches) {
    for (std::size_t place = 0; place < pitches.size(); ++place) {
      VoiceRecord& v = LiveVoices[M.CorrectChord[place + 1].Number];
      v.Pitch = pitches[place];
      v.StaffCode = SemitoneToStaffCode(v.Pitch);
    }
  }

  // Checks the answer and runs the feedback to the rehear step.
  void CheckAndScore() {
    Act(kMoveNotesCheckAnswer);
    ASSERT_TRUE(RunUntil(MoveNotesLetUserRehear));
  }

  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
  testsupport::TempDir dir_;
};

TEST_F(MoveNotesTest, AQuestionStartsFromLowNotesSpreadByTheChord) {
  ReachQuestion();
  EXPECT_EQ(M.VoiceCount, 3);
  EXPECT_EQ(M.ExercisesToDo, 2);
  EXPECT_EQ(PointsToEarn, 20);
  // The fixed part asks C major around middle C, lowest first.
  EXPECT_EQ(M.CorrectChord[1].Pitch, 27);
  EXPECT_EQ(M.CorrectChord[2].Pitch, 31);
  EXPECT_EQ(M.CorrectChord[3].Pitch, 34);
  const int32_t xs[3] = {236, 332, 428};
  for (int32_t place = 1; place <= 3; ++place) {
    const int32_t n = M.CorrectChord[place].Number;
    EXPECT_EQ(LiveVoices[n].Pitch, 7) << place;
    EXPECT_EQ(LiveVoices[n].X, xs[place - 1]) << place;
    EXPECT_EQ(M.NoteHandles[n].X1, xs[place - 1] + 4) << place;
    EXPECT_EQ(M.NoteHandles[n].Y1, SemitoneToStaffCode(7) + 270) << place;
  }
  EXPECT_EQ(LiveVoices[4].Active, 0);
}

// One right answer (an octave lower) and one wrong, then the result screen
// with the points of the right one; the ding-dong buffers are given back.
TEST_F(MoveNotesTest, RightAndWrongAnswersEndOnTheResultScreen) {
  ReachQuestion();
  const std::vector<uint32_t> buffers(M.Buffers, M.Buffers + 3);
  ASSERT_TRUE(alIsBuffer(buffers[1]));
  Answer({15, 19, 22});
  CheckAndScore();
  EXPECT_TRUE(M.AnswerRight);
  EXPECT_EQ(MoveNotesPoints, 20);
  EXPECT_EQ(M.ExercisesToDo, 1);

  ASSERT_TRUE(RunUntil(MoveNotesGetExerciseAnswer));
  Frame();
  Answer({31, 34, 39});  // the chord in first inversion
  CheckAndScore();
  EXPECT_FALSE(M.AnswerRight);
  EXPECT_EQ(MoveNotesPoints, 20);
  EXPECT_EQ(M.ExercisesToDo, 0);

  for (int32_t i = 0; i < 400 && ScreenState == ScreenMoveNotesLesson; ++i) Frame();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
  EXPECT_EQ(MoveNotesPoints, 20);
  EXPECT_EQ(M.Progress, MoveNotesPreparation);
  for (uint32_t b : buffers) EXPECT_FALSE(alIsBuffer(b)) << "buffer " << b << " kept after the lesson";
}

// Asked to build C E G, a learner who places every note but the highest
// right (C E G# or C E A) hears that chord before the right one, is told it
// is wrong (the "Your Chord" panel turns yellow, not green) and earns
// nothing; a wrong lowest or middle note is wrong too, and the right notes an
// octave lower are right.
TEST_F(MoveNotesTest, EveryNoteOfATriadIsJudgedTheHighestToo) {
  struct Case {
    std::vector<int32_t> notes;
    bool right;
  } cases[] = {
      {{27, 31, 35}, false},  // C E G#
      {{27, 31, 36}, false},  // C E A
      {{27, 30, 34}, false},  // C Eb G
      {{28, 31, 34}, false},  // C# E G
      {{15, 19, 22}, true},   // C E G an octave lower
  };
  SetParts({{0, 4, 0, 26, 27, 27}});  // five questions of C major around middle C
  int32_t points = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.notes[0] << " " << c.notes[1] << " " << c.notes[2]);
    ASSERT_TRUE(RunUntil(MoveNotesGetExerciseAnswer));
    Frame();
    ASSERT_EQ(M.CorrectChord[1].Pitch, 27);
    ASSERT_EQ(M.CorrectChord[3].Pitch, 34);
    Answer(c.notes);
    Act(kMoveNotesCheckAnswer);
    while (!(M.Progress == MoveNotesExerciseFeedback && M.Frame.value > 96)) Frame();
    // The chord heard first is the learner's.
    std::vector<int32_t> heard;
    for (int32_t k = 1; k <= 4; ++k)
      if (LiveVoices[k].Active && LiveVoices[k].Sounding) heard.push_back(LiveVoices[k].Pitch);
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, c.notes);
    const guitest::Picture p = guitest::Picture::Read();
    const unsigned char* panel = p.At(1040, 230);
    EXPECT_EQ(panel[0] > 200 && panel[1] > 200 && panel[2] < 60, !c.right) << "yellow: wrong";
    EXPECT_EQ(panel[0] < 60 && panel[1] > 150 && panel[2] < 60, c.right) << "green: right";
    EXPECT_EQ(M.AnswerRight, c.right);
    ASSERT_TRUE(RunUntil(MoveNotesLetUserRehear));
    points += c.right ? 20 : 0;
    EXPECT_EQ(MoveNotesPoints, points);
  }
}

TEST_F(MoveNotesTest, FourNotesMustStandExactly) {
  SetParts({{0, 0, 0, 26, 27, 30}, {1, 1, 0, 26, 27, 30}});
  ReachQuestion();
  ASSERT_EQ(M.VoiceCount, 4);
  EXPECT_EQ(LiveVoices[4].Active, 1);
  Answer({27, 31, 34, 38});
  CheckAndScore();
  EXPECT_TRUE(M.AnswerRight);
  ASSERT_TRUE(RunUntil(MoveNotesGetExerciseAnswer));
  Frame();
  Answer({15, 19, 22, 26});
  CheckAndScore();
  EXPECT_FALSE(M.AnswerRight);
  EXPECT_EQ(MoveNotesPoints, 20);
}

TEST_F(MoveNotesTest, HelpsLowerThePointsOnceEach) {
  struct Case {
    std::vector<int32_t> helps;
    int32_t left;
  } cases[] = {
      {{kMoveNotesArpeggiated, kMoveNotesHalfSteps}, 4},
      {{kMoveNotesHalfSteps, kMoveNotesArpeggiated}, 4},
      {{kMoveNotesArpeggiated, kMoveNotesArpeggiated}, 18},
      {{kMoveNotesSimultanious, kMoveNotesSimultanious}, 20},
  };
  ReachQuestion();
  for (const Case& c : cases) {
    PointsToEarn = 20;
    M.Arpeggiated.Kind = M.HalfSteps.Kind = PushButton;
    M.Arpeggiated.On = M.HalfSteps.On = 1;
    M.ShowHalfSteps = false;
    for (int32_t h : c.helps) Act(h);
    EXPECT_EQ(PointsToEarn, c.left) << c.helps[0] << " then " << c.helps[1];
    EXPECT_EQ(M.ShowHalfSteps, c.helps[0] == kMoveNotesHalfSteps || c.helps[1] == kMoveNotesHalfSteps);
  }
}

// Quit while answering ends on the result screen with the points so far, and
// every entry's buffers go back, however often the lesson is entered.
// Both lists take the keys while open: Return chooses and never quits.
TEST_F(MoveNotesTest, AnOpenListTakesTheKeys) {
  ReachQuestion();
  for (ButtonRecord* opener : {&M.KeyList, &M.InstrumentList})
    testsupport::ExpectListKeys({opener->Caption, opener, testsupport::ClickOpener(*opener, [&] { Frame(); }),
                                 [&] { Frame(); }});
  EXPECT_EQ(M.Progress, MoveNotesGetExerciseAnswer);
}

TEST_F(MoveNotesTest, QuitGivesTheBuffersBack) {
  std::vector<uint32_t> made;
  for (int32_t run = 0; run < 2; ++run) {
    ScreenState = ScreenMoveNotesLesson;
    ReachQuestion();
    made.insert(made.end(), M.Buffers, M.Buffers + 3);
    Act(kMoveNotesQuit);
    for (int32_t i = 0; i < 5 && ScreenState == ScreenMoveNotesLesson; ++i) Frame();
    EXPECT_EQ(ScreenState, ScreenExerciseResult);
    EXPECT_EQ(MoveNotesPoints, 0);
  }
  for (uint32_t b : made) EXPECT_FALSE(alIsBuffer(b)) << "buffer " << b;
}

// A Quit release left in the cells by the last run must not end the next one.
TEST_F(MoveNotesTest, AStaleCodeAtEntryIsDropped) {
  M.Actions.PendingAction = kMoveNotesQuit;
  M.Actions.QueuedAction = kMoveNotesQuit;
  MoveNotesPoints = 60;
  ASSERT_TRUE(RunUntil(MoveNotesGetExerciseAnswer));
  EXPECT_EQ(ScreenState, ScreenMoveNotesLesson);
  EXPECT_EQ(MoveNotesPoints, 0);
}

TEST_F(MoveNotesTest, TheFirstPreparationFrameSilencesTheSongSamples) {
  SoundingNoteSample = 12;  // left by a sung lesson
  SoundingChordSample = 3;
  ASSERT_EQ(M.Progress, MoveNotesPreparation);
  Frame();
  EXPECT_EQ(M.Frame.value, 1);
  EXPECT_EQ(SoundingNoteSample, 0);
  EXPECT_EQ(SoundingChordSample, 0);
}

TEST_F(MoveNotesTest, AFileWithoutALastPartIsRefused) {
  std::vector<Part> parts;
  for (int32_t i = 0; i < 102; ++i) parts.push_back({i, i, 0, 26, 27, 27});
  SetParts(parts);
  ExerciseParts[101].Kind = 5;  // no part 0..100 (nor beyond) is the last
  // The stop is checked in a fresh run of this test: a forked copy of a
  // process with sound and drawing threads cannot end cleanly.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The loading reads the parts at its frame 22.
  for (int32_t i = 0; i < 40 && M.Frame.value < 22; ++i) Frame();
  ASSERT_EQ(M.Frame.value, 22);
  EXPECT_STOP(kStopMoveNotesNoLastPart, Frame());
  // The same course with its last part marked runs.
  ExerciseParts[100].Kind = 9;
  EXPECT_TRUE(RunUntil(MoveNotesGetExerciseAnswer));
  EXPECT_EQ(M.ExercisesToDo, 101);
}

// A note dragged with the pointer snaps to the nearer natural of a gap and
// is judged where it lands; in the feedback the handles do not move.
TEST_F(MoveNotesTest, DraggingANoteWithThePointer) {
  ReachQuestion();
  const int32_t n = M.CorrectChord[1].Number;  // the note at x 236
  const ButtonRecord h = M.NoteHandles[n];
  const int x = h.X1 + 10, y = h.Y1 + 10;  // y upwards
  auto down = [&](int yUp) { return WindowHeight - yUp; };
  HeldMouseButton = 1;
  MoveNotesLessonMouse(0, 0, x, down(y));
  Frame();
  ASSERT_EQ(M.DragActive, n);
  // From E2 (staff code 60) up by 114: 174 lies in the B-C gap nearer B.
  MoveNotesLessonMotion(x, down(y + 114));
  Frame();
  EXPECT_EQ(LiveVoices[n].StaffCode, 170);
  MoveNotesLessonMotion(x, down(y + 116));
  Frame();
  EXPECT_EQ(LiveVoices[n].StaffCode, 180);
  MoveNotesLessonMouse(0, 1, x, down(y + 116));
  Frame();
  EXPECT_EQ(M.DragActive, 0);
  EXPECT_EQ(LiveVoices[n].Pitch, 27);
  EXPECT_EQ(M.NoteHandles[n].Y1, 180 + 270);
  EXPECT_EQ(M.NoteHandles[n].X2 - M.NoteHandles[n].X1, 25);

  Act(kMoveNotesCheckAnswer);
  ASSERT_EQ(M.Progress, MoveNotesExerciseFeedback);
  MoveNotesLessonMouse(0, 0, x + 1, down(180 + 280));
  EXPECT_EQ(M.Actions.PendingAction, 0) << "a handle answered in the feedback";
}

// The question asks to "drag the Red Point": each note the learner can
// drag shows a red point big enough to see, in the middle of the handle that
// takes the press, and the whole point inside it. A triad's fourth voice is
// drawn nowhere and takes no press where its handle lies.
TEST_F(MoveNotesTest, EachNoteShowsTheRedPointItIsDraggedBy) {
  ReachQuestion();
  ASSERT_EQ(M.VoiceCount, 3);
  Frame();
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/move_notes_red_points.png");
  const guitest::Picture p = guitest::Picture::Read();
  const auto red = [&](int x1, int y1, int x2, int y2) {
    const int R = static_cast<int>(kHandlePointColour[0] * 255 + 0.5f);
    return p.Count(x1, y1, x2, y2, [R](int r, int g, int b) { return std::abs(r - R) <= 2 && g < 8 && b < 8; });
  };
  for (int32_t k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    const ButtonRecord& h = M.NoteHandles[k];
    ASSERT_EQ(LiveVoices[k].Active, 1);
    // A disc of 10 pixels across: about 78 pixels, the middle one red.
    EXPECT_GE(red(h.X1, h.Y1, h.X2, h.Y2), 60);
    EXPECT_EQ(red((h.X1 + h.X2) / 2, (h.Y1 + h.Y2) / 2, (h.X1 + h.X2) / 2 + 1, (h.Y1 + h.Y2) / 2 + 1), 1);
    EXPECT_EQ(red(h.X1 - 8, h.Y1 - 8, h.X2 + 8, h.Y2 + 8), red(h.X1, h.Y1, h.X2, h.Y2)) << "the point reaches past its handle";
  }
  // The fourth voice's handle, wherever it lies (here in a free place of
  // the box): no point there, and a press there grabs nothing.
  ASSERT_EQ(LiveVoices[4].Active, 0);
  PlaceNoteHandle(M.NoteHandles[4], 440, 300);
  Frame();
  const ButtonRecord& fourth = M.NoteHandles[4];
  const guitest::Picture after = guitest::Picture::Read();
  EXPECT_EQ(after.Count(fourth.X1, fourth.Y1, fourth.X2, fourth.Y2,
                        [](int r, int g, int b) { return r > 180 && g < 8 && b < 8; }),
            0);
  bool overAnother = false;
  for (int32_t k = 1; k <= 3; ++k) {
    const ButtonRecord& h = M.NoteHandles[k];
    overAnother |= h.X1 < fourth.X1 + 10 && fourth.X1 + 10 < h.X2 && h.Y1 < fourth.Y1 + 10 && fourth.Y1 + 10 < h.Y2;
  }
  ASSERT_FALSE(overAnother) << "the fourth handle lies on a note of the chord";
  HeldMouseButton = 1;
  MoveNotesLessonMouse(0, 0, fourth.X1 + 10, WindowHeight - (fourth.Y1 + 10));
  Frame();
  EXPECT_EQ(M.DragActive, 0);
  MoveNotesLessonMouse(0, 1, fourth.X1 + 10, WindowHeight - (fourth.Y1 + 10));
  Frame();
}

// A moved note and the feedback's chords sound before their frame is
// finished: a frame's calls are drawn when it is shown, and a sound must
// not wait for that drawing. Each frame runs as the program's display runs
// it, recorded, from the lesson's entry to the rehearing.
TEST_F(MoveNotesTest, ItsSoundsStartBeforeTheirFrameIsFinished) {
  lessontest::FrameOrderLayer order;
  order.Replace(layer_);
  const auto frame = [&] { order.RecordedFrame([] { MoveNotesLessonDisplay(); }); };
  for (int32_t i = 0; i < 1500 && ScreenState == ScreenMoveNotesLesson && M.Progress != MoveNotesGetExerciseAnswer; ++i)
    frame();
  frame();
  ASSERT_TRUE(M.QuestionReady);
  const std::size_t asked = order.starts.size();
  const int32_t n = M.CorrectChord[1].Number;
  const ButtonRecord h = M.NoteHandles[n];
  const int x = h.X1 + 10, y = h.Y1 + 10;  // y upwards
  auto down = [&](int yUp) { return WindowHeight - yUp; };
  HeldMouseButton = 1;
  MoveNotesLessonMouse(0, 0, x, down(y));
  frame();
  MoveNotesLessonMotion(x, down(y + 116));
  frame();
  MoveNotesLessonMouse(0, 1, x, down(y + 116));
  for (int32_t i = 0; i < 30; ++i) frame();
  ASSERT_EQ(LiveVoices[n].Pitch, 27);
  EXPECT_GT(order.starts.size(), asked) << "the moved note sounded nothing";
  const std::size_t moved = order.starts.size();
  M.Actions.PendingAction = M.Actions.QueuedAction = kMoveNotesCheckAnswer;
  for (int32_t i = 0; i < 1500 && ScreenState == ScreenMoveNotesLesson && M.Progress != MoveNotesLetUserRehear; ++i)
    frame();
  EXPECT_EQ(M.Progress, MoveNotesLetUserRehear);
  EXPECT_GT(order.starts.size(), moved) << "the feedback sounded nothing";
}

// Every note starts inside the drag box, so the first drag of any of them
// carries it: the rightmost note too, at x 428.
TEST_F(MoveNotesTest, EveryNoteMovesOnItsFirstDrag) {
  const struct {
    const char* name;
    std::vector<Part> parts;
    int32_t notes;
  } courses[] = {{"triads", {{0, 0, 0, 26, 27, 27}, {1, 1, 0, 26, 27, 27}}, 3},
                 {"seventh chords", {{0, 0, 0, 26, 27, 30}, {1, 1, 0, 26, 27, 30}}, 4}};
  auto down = [](int yUp) { return WindowHeight - yUp; };
  for (const auto& course : courses) {
    SCOPED_TRACE(course.name);
    SetParts(course.parts);
    M.Progress = MoveNotesPreparation;
    M.Frame = LessonFrameCounter{};
    ReachQuestion();
    ASSERT_EQ(M.VoiceCount, course.notes);
    for (int32_t place = 1; place <= course.notes; ++place) {
      const int32_t n = M.CorrectChord[place].Number;
      const ButtonRecord h = M.NoteHandles[n];
      EXPECT_GE(h.X1, kHandleLeft) << "place " << place;
      EXPECT_LE(h.X1, kHandleRight) << "place " << place;
      const int x = h.X1 + 10, y = h.Y1 + 10;
      const int32_t before = LiveVoices[n].StaffCode;
      HeldMouseButton = 1;
      MoveNotesLessonMouse(0, 0, x, down(y));
      Frame();
      ASSERT_EQ(M.DragActive, n) << "place " << place;
      MoveNotesLessonMotion(x, down(y + 40));
      Frame();
      EXPECT_EQ(M.DragActive, n) << "place " << place << ": the drag ended at once";
      EXPECT_GT(LiveVoices[n].StaffCode, before) << "place " << place;
      MoveNotesLessonMouse(0, 1, x, down(y + 40));
      Frame();
      EXPECT_EQ(M.DragActive, 0);
    }
  }
}

// A learner who checks the notes unmoved (all on low E) is told in words
// that they make no triad, and the heading over the learner's chord stands
// on its own row, not continuing "Use minor key" (x 114..231, y 654).
TEST_F(MoveNotesTest, TheFeedbackSaysInWordsThatUnmovedNotesMakeNoChord) {
  ReachQuestion();
  Act(kMoveNotesCheckAnswer);
  for (int i = 0; i < 200 && M.Frame.value < 100; ++i) Frame();
  ASSERT_EQ(M.Progress, MoveNotesExerciseFeedback);
  ASSERT_FALSE(M.AnswerRight);
  const guitest::Picture p = guitest::Picture::Read();
  EXPECT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/move_notes_feedback_unmoved.png"));
  const auto red = [](int r, int g, int b) { return r > g + 60 && r > b + 60; };
  EXPECT_EQ(p.Count(232, 650, 400, 668, red), 0) << "a red heading on the row of \"Use minor key\"";
  EXPECT_GT(p.Count(245, 628, 345, 642, red), 30) << "\"Your Answer\" over the learner's chord";

  // The learner's panel reads the learner's chord as the feedback keeps it.
  int32_t rootKey = 0, pattern = 0, inversion = 0, step1 = 0, step2 = 0, step3 = 0, rootPitch = 0, third = 0,
          fifth = 0, seventh = 0;
  const NoteInfoCells cells{&rootKey, &pattern, &inversion, &step1,  &step2,
                            &step3,   &rootPitch, &third,   &fifth, &seventh};
  SaveVoicesC();
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k] = M.LearnerChord[k];
  PackActiveVoices();
  std::vector<std::string> texts;
  for (const PanelText& t : NoteInfoPanelTexts(false, 665, 225, 287, M.VoiceCount, 0, cells)) texts.push_back(t.Text);
  RestoreVoicesC();
  EXPECT_EQ(texts, (std::vector<std::string>{"These notes make no triad:", "all of them on one pitch"}));
}

// In the feedback the learner's chord is written in the key the learner
// chose: E major's G sharp needs no sign beside the note.
TEST_F(MoveNotesTest, YourAnswerIsWrittenInTheChosenKey) {
  {
    const std::string own = DataFolder;
    DataFolder = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
    if (!std::filesystem::exists(DataFolder + "images.prod/Images7")) {
      DataFolder = own;
      SONOPTRA_MISSING() << "needs the built staff symbols";
    }
    for (int step = 187; step <= 302; ++step) LoadImages7Step(step);
    DataFolder = own;
  }
  ReachQuestion();
  Act(kMoveNotesKeyList);
  ASSERT_EQ(ListOpen, 1);
  ASSERT_EQ(ListItems[3].Caption, "E-Major / cis-Minor");
  const ButtonRecord e = ListItems[3];
  MoveNotesLessonMouse(0, 0, (e.X1 + e.X2) / 2, WindowHeight - (e.Y1 + e.Y2) / 2);
  MoveNotesLessonMouse(0, 1, (e.X1 + e.X2) / 2, WindowHeight - (e.Y1 + e.Y2) / 2);
  Frame();
  ASSERT_EQ(ListOpen, 0);
  ASSERT_EQ(M.Key, 3);
  Answer({31, 35, 38});  // E4 G#4 B4
  Act(kMoveNotesCheckAnswer);
  for (int i = 0; i < 200 && M.Frame.value < 100; ++i) Frame();
  ASSERT_EQ(M.Progress, MoveNotesExerciseFeedback);
  const guitest::Picture p = guitest::Picture::Read();
  EXPECT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/move_notes_feedback_e_major.png"));
  const auto coloured = [](int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 60; };
  EXPECT_GT(p.Count(252, 315, 300, 600, coloured), 100) << "the learner's notes are drawn";
  EXPECT_EQ(p.Count(236, 315, 250, 600, coloured), 0) << "a sign beside the learner's notes";
}

}  // namespace
