// The note-in-chord lesson (screen state 19, lesson 7): a three-note chord
// sounds, then a single note, and the learner tells whether the note is one
// of the chord's (the same pitch, not only the same name). Built on the
// ear-training lesson frame (ear_lesson_frame.h) with its prepareExercise step.
#pragma once
#include <cstdint>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "music/voices.h"

struct NoteInChordLessonCells {
  EarLessonCells Frame;  // GivenAnswer: -1 none yet, 1 No, 2 yes
  int32_t Instrument = 1;  // Flute
  uint8_t YesOffered = 0;
  uint8_t NoOffered = 0;
  uint8_t ChordShown = 1;
  uint8_t SingleShown = 1;
  uint8_t ChordSounding = 0;
  uint8_t SingleSounding = 0;
  int32_t FromCShift = 0;
  int32_t AnswerWrong = 0;
  int32_t NoteCount = 3;
  int32_t LowNote = 0;
  int32_t HighNote = 0;
  uint8_t Chromatic = 0;
  int32_t Quality = 2;
  int32_t Inversion = 0;
  VoiceRecord ChordVoices[3];  // lowest first
  int32_t SingleNote = 0;
  VoiceRecord SpareVoice;
  ButtonRecord Quit;
  ButtonRecord InstrumentList;
  ButtonRecord HearChord;
  ButtonRecord HearSingle;
  ButtonRecord Spatial;
  ButtonRecord FromC;
  ButtonRecord Arpeggiated;
  ButtonRecord ShowChord;
  ButtonRecord ShowSingle;
  ButtonRecord Yes;
  ButtonRecord No;
};

extern NoteInChordLessonCells NoteInChord;
extern const EarLessonUnit kNoteInChordUnit;

constexpr int32_t kNoteInChordQuit = 55;
constexpr int32_t kNoteInChordSpatial = 59;
constexpr int32_t kNoteInChordSimultanious = 128;
constexpr int32_t kNoteInChordArpeggiated = 129;
constexpr int32_t kNoteInChordFromC = 130;
constexpr int32_t kNoteInChordYes = 140;
constexpr int32_t kNoteInChordNo = 141;
constexpr int32_t kNoteInChordShowChord = 153;
constexpr int32_t kNoteInChordShowSingle = 154;
constexpr int32_t kNoteInChordHearSingle = 155;
constexpr int32_t kNoteInChordInstrumentList = 163;

// Stops of the unit's checks of a part (hint: the part's index).
constexpr int32_t kStopNoteInChordPartNarrow = 18503;  // random notes without three distinct pitches
constexpr int32_t kStopNoteInChordPitches = 18504;     // chord notes that could lie outside the samples

void CreateNoteInChordLessonButtons();
int32_t NoteInChordLessonButtonHit(ButtonRecord& rec);
void NoteInChordLessonKeyboard(unsigned char key, int x, int y);
void NoteInChordLessonSpecialKey(int key, int x, int y);
void NoteInChordLessonMouse(int button, int state, int x, int y);
void NoteInChordLessonMotion(int x, int y);
void NoteInChordLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders NoteInChordLessonHitOrders();
void DrawNoteInChordLessonQuitButton();
void DrawNoteInChordLessonButtons();
void StopNoteInChordLessonNarrator();
void SetNoteInChordLessonFrame(int32_t n);
void AdvanceNoteInChordLessonFrame();
void NextNoteInChordLessonPhase();
void HandleNoteInChordLessonAction();
void DrawNoteInChordLessonScorePanel();
void NoteInChordLessonStatisticsHook();
void NoteInChordLessonDisplay();

void BuildNoteInChordQuestion();
void CheckNoteInChordPart(const EarLessonUnit& unit, int32_t partIndex);
// Whether the single note is one of the chord's pitches.
bool NoteInChordContained();
