// The how-many-notes lesson (screen state 18, lesson 6): one to four notes
// sound together, a chord of the running part or random notes, and the
// learner counts them with the buttons "1" to "5". Built on the ear-training
// lesson frame (ear_lesson_frame.h).
#pragma once
#include <cstdint>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "music/voices.h"

struct HowManyNotesLessonCells {
  EarLessonCells Frame;  // GivenAnswer: 0 none yet, else the button 1..5
  int32_t NoteCount = 0;
  int32_t LowNote = 0;
  int32_t HighNote = 0;
  uint8_t RandomNotes = 0;
  int32_t Quality = 0;
  int32_t Inversion = 0;
  uint8_t ShowNotes = 0;
  int32_t FromCShift = 0;
  VoiceRecord SavedVoices[4];
  int32_t Instrument = 1;  // Flute
  ButtonRecord Quit;
  ButtonRecord InstrumentList;
  ButtonRecord Simultanious;
  ButtonRecord Spatial;
  ButtonRecord FromC;
  ButtonRecord Arpeggiated;
  ButtonRecord ShowOnStaff;
  ButtonRecord Answers[5];  // "1" .. "5"
};

extern HowManyNotesLessonCells HowManyNotes;
extern const EarLessonUnit kHowManyNotesUnit;

constexpr int32_t kHowManyNotesQuit = 55;
constexpr int32_t kHowManyNotesSpatial = 59;
constexpr int32_t kHowManyNotesAnswerBase = 60;  // "1" posts 60 .. "5" posts 64
constexpr int32_t kHowManyNotesSimultanious = 128;
constexpr int32_t kHowManyNotesArpeggiated = 129;
constexpr int32_t kHowManyNotesFromC = 130;
constexpr int32_t kHowManyNotesShowOnStaff = 156;
constexpr int32_t kHowManyNotesInstrumentList = 163;

// Stops of the unit's checks of a part (hint: the part's index).
constexpr int32_t kStopHowManyNotesPartNarrow = 18503;  // too few distinct pitches for the notes
constexpr int32_t kStopHowManyNotesPitches = 18504;     // chord notes that could lie outside the samples

void CreateHowManyNotesLessonButtons();
int32_t HowManyNotesLessonButtonHit(ButtonRecord& rec);
void HowManyNotesLessonKeyboard(unsigned char key, int x, int y);
void HowManyNotesLessonSpecialKey(int key, int x, int y);
void HowManyNotesLessonMouse(int button, int state, int x, int y);
void HowManyNotesLessonMotion(int x, int y);
void HowManyNotesLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders HowManyNotesLessonHitOrders();
void DrawHowManyNotesLessonQuitButton();
void DrawHowManyNotesLessonButtons();
void StopHowManyNotesLessonNarrator();
void SetHowManyNotesLessonFrame(int32_t n);
void AdvanceHowManyNotesLessonFrame();
void NextHowManyNotesLessonPhase();
void HandleHowManyNotesLessonAction();
void DrawHowManyNotesLessonScorePanel();
void HowManyNotesLessonStatisticsHook();
void HowManyNotesLessonDisplay();

void BuildHowManyNotesQuestion();
// A question's note count: a draw of 1 is drawn once again, so one note comes
// with 1/16 and two to four with 5/16 each.
int32_t DrawHowManyNotesCount(int32_t (*randomBelow)(int32_t));
void CheckHowManyNotesPart(const EarLessonUnit& unit, int32_t partIndex);
