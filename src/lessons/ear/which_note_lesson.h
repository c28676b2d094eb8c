// The which-note lesson (screen state 21, lesson 9): three notes sound, one
// of them the only sine tone, the loudest or the softest, and the learner
// names its place in pitch: "Highest", "Middle" or "Lowest". Built on the
// ear-training lesson frame (ear_lesson_frame.h).
#pragma once
#include <cstdint>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "lessons/ear/ear_lesson_frame.h"

struct WhichNoteLessonCells {
  EarLessonCells Frame;   // GivenAnswer: -1 none yet, 0 Lowest, 1 Middle, 2 Highest
  int32_t CorrectAnswer = 0;
  int32_t NoteCount = 3;
  int32_t LowNote = 0;
  int32_t HighNote = 0;
  uint8_t RandomNotes = 0;
  int32_t Quality = 2;
  int32_t Inversion = 0;
  int32_t FromCShift = 0;
  uint8_t Offered[3] = {1, 1, 1};  // LowestOffered, MiddleOffered, HighestOffered
  int32_t Instrument = 1;          // Flute
  ButtonRecord Quit;
  ButtonRecord InstrumentList;
  ButtonRecord Simultanious;
  ButtonRecord Spatial;
  ButtonRecord FromC;
  ButtonRecord Arpeggiated;
  ButtonRecord FiftyFifty;
  ButtonRecord Highest;
  ButtonRecord Middle;
  ButtonRecord Lowest;
};

extern WhichNoteLessonCells WhichNote;
extern const EarLessonUnit kWhichNoteUnit;

constexpr int32_t kWhichNoteQuit = 55;
constexpr int32_t kWhichNoteSpatial = 59;
constexpr int32_t kWhichNoteSimultanious = 128;
constexpr int32_t kWhichNoteArpeggiated = 129;
constexpr int32_t kWhichNoteFromC = 130;
constexpr int32_t kWhichNoteHighest = 140;
constexpr int32_t kWhichNoteMiddle = 141;
constexpr int32_t kWhichNoteLowest = 142;
constexpr int32_t kWhichNoteFiftyFifty = 153;
constexpr int32_t kWhichNoteInstrumentList = 163;

// Stops of the unit's checks of a part (hint: the part's index).
constexpr int32_t kStopWhichNoteNoProperty = 18502;  // an assist that sets no note apart
constexpr int32_t kStopWhichNotePartNarrow = 18503;  // random notes without three distinct pitches
constexpr int32_t kStopWhichNotePitches = 18504;     // chord notes that could lie outside the samples

void CreateWhichNoteLessonButtons();
int32_t WhichNoteLessonButtonHit(ButtonRecord& rec);
void WhichNoteLessonKeyboard(unsigned char key, int x, int y);
void WhichNoteLessonSpecialKey(int key, int x, int y);
void WhichNoteLessonMouse(int button, int state, int x, int y);
void WhichNoteLessonMotion(int x, int y);
void WhichNoteLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders WhichNoteLessonHitOrders();
void DrawWhichNoteLessonQuitButton();
void DrawWhichNoteLessonButtons();
void StopWhichNoteLessonNarrator();
void SetWhichNoteLessonFrame(int32_t n);
void AdvanceWhichNoteLessonFrame();
void NextWhichNoteLessonPhase();
int32_t CountWhichNoteLessonChoices();
void DropWhichNoteLessonWrongChoice(int32_t correct);
void HandleWhichNoteLessonAction();
void DrawWhichNoteLessonScorePanel();
void WhichNoteLessonStatisticsHook();
void WhichNoteLessonDisplay();

void BuildWhichNoteQuestion();
void CheckWhichNotePart(const EarLessonUnit& unit, int32_t partIndex);
