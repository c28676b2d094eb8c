// Folder lessons: the lessons, a subfolder per kind (intro, ear, chords, chord introduction,
// narrated, singing). May use: every floor up to singing.

// The six chord identification lessons: a generated triad or seventh chord
// sounds and the learner names its position, its quality or both.
//
// The six screens are one family. What a screen is lives in one row of the
// constexpr table kChordScreens (its state and lesson, what it asks, its
// answer and hear buttons, codes, caps, rectangles and texts); what a screen
// holds lives in one ChordLessonCells instance per screen. The routines are
// written once over (row, cells); the screen words' routine names
// (TriadInversionLessonDisplay ...) are thin wrappers made by one macro.
//
// Index of chord_lessons.cpp: rows and tables; cells; question start; helps
// and actions; judging and statistics; the steps (answering, feedback,
// rehear); drawing; input; the named routines.
#pragma once
#include <array>
#include <cstdint>

#include "gui/buttons.h"
#include "gui/screen_template.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "music/voices.h"

// What a screen asks the learner to name.
enum class ChordAsk : int32_t {
  Inversion,         // GivenAnswer holds an inversion (4 = none)
  Quality,           // GivenAnswer holds a ChordQuality (0 = none)
  QualityInversion,  // one of twelve buttons: GivenAnswer the inversion, GivenQuality the quality
  QualityAndList,    // a quality button plus the inversion chosen in InversionList
};

enum ChordScreenIndex : int32_t {
  kTriadInversionScreen = 0,        // state 27, lesson 15
  kTriadQualityScreen = 1,          // state 28, lesson 16
  kTriadQualityInversionScreen = 2, // state 30, lesson 18
  kSeventhInversionScreen = 3,      // state 33, lesson 21
  kSeventhQualityScreen = 4,        // state 34, lesson 22
  kSeventhQualityInversionScreen = 5, // state 35, lesson 23
  kChordScreenCount = 6,
};

constexpr int32_t kMaxChordAnswers = 12;
constexpr int32_t kMaxChordHears = 8;

struct ChordRect {
  int32_t x1, x2, y1, y2;
};

// One button of a row's tables.
struct ChordButtonSpec {
  const char* caption;
  ChordRect rect;
  const char* click;
  const char* held;
};

struct ChordText {
  const char* text;
  int32_t x, y;
};

// Action codes of the helps and rehear buttons that differ by lesson.
struct ChordCodes {
  int32_t hearButtons, halfChoices, quarterChoices, onStaff, rootNote, yourAnswer, correctAnswer;
};

// Points caps of the helps (Spatial 16, Arpeggiated 10, Set Root C 8 and
// On Staff 1 are the same in every lesson).
struct ChordCaps {
  int32_t hearButtons, rootNote, halfChoices, quarterChoices;
};

struct ChordScreenRow {
  int32_t state;
  int32_t lesson;
  const char* word;
  ChordAsk ask;
  int32_t notes;          // 3 triads, 4 seventh chords
  int32_t answerCount;
  int32_t hearCount;
  ChordCodes codes;
  ChordCaps caps;
  int32_t halfLeaves;     // answers Half Choices leaves offered
  int32_t quarterLeaves;  // 0: no 1/4 Choices
  int32_t rootNameStopHint;
  // Buttons.
  int32_t helpRow1Y, helpRow2Y, instrumentY;  // lower edges (rows are 18 high)
  ChordRect onStaff, yourAnswer, correctAnswer;
  const char* halfCaption;
  const char* hearButtonsClick;
  const char* hearButtonsHeld;
  const char* halfClick;
  const char* halfHeld;
  const char* quarterClick;
  const char* quarterHeld;
  const ChordButtonSpec* answers;
  const ChordButtonSpec* hears;
  ChordRect inversionList;      // lesson 23 only (x1 0: none)
  ChordRect hearInversionList;  // lessons 18 and 23 (x1 0: none)
  int32_t hearInversionCode;    // press code of the hear-inversion list
  const char* hearInversionClickAnswering;
  const char* hearInversionClickRehear;
  // Texts.
  const char* titlePrefix;
  const char* feedbackTitle;
  ChordText question[3];
  ChordText feedbackQuestion[3];
  ChordRect questionBox;
  int32_t helpTextsX;
  int32_t helpLabelsY[3];
  int32_t hearBoxTop;
  ChordText hearLabels[2];
  const char* hint;
  ChordText correctLabel;
  ChordText answerName[2];  // where the first and second half of the answer is named
  bool helpTextsAfterReveal;
  ChordText rehearLabel;
  ChordText continueLines[3];
  // The frame and the shared stops.
  EarLessonUnit unit;
};

extern const ChordScreenRow kChordScreens[kChordScreenCount];

// What one screen holds (one instance per screen).
struct ChordLessonCells {
  EarLessonCells Frame;  // progress, phase, frame counter, action cells, ding-dong buffers, counts
  int32_t ChordNoteCount = 3;
  int32_t CorrectAnswer = 0;
  int32_t CorrectQuality = 0;
  int32_t GivenQuality = 0;
  int32_t CorrectInversion = 0;
  int32_t GivenInversion = 4;
  int32_t HearInversion = 0;
  VoiceRecord RootVoice;
  int32_t GeneratedQuality = 0;
  int32_t GeneratedInversion = 0;
  int32_t HiddenVoices[3] = {0, 0, 0};
  uint8_t OnStaffShown = 0;
  uint8_t RootNoteShown = 0;
  uint8_t HearButtonsShown = 0;
  uint8_t AnswerOffered[kMaxChordAnswers] = {};
  uint8_t SpatialUsed = 0;
  uint8_t GivenChordSounding = 0;
  uint8_t ChordSounding = 0;
  uint8_t ArpeggioSounding = 0;
  int32_t ChosenInstrument = 1;

  ButtonRecord QuitButton;
  ButtonRecord InstrumentList;
  ButtonRecord SimultaniousButton;
  ButtonRecord SpatialButton;
  ButtonRecord ArpeggiatedButton;
  ButtonRecord SetRootCButton;
  ButtonRecord HearButtonsButton;
  ButtonRecord RootNoteButton;
  ButtonRecord HalfChoicesButton;
  ButtonRecord QuarterChoicesButton;
  ButtonRecord OnStaffButton;
  ButtonRecord YourAnswerButton;
  ButtonRecord CorrectAnswerButton;
  ButtonRecord PauseButton;
  ButtonRecord AnswerButtons[kMaxChordAnswers];
  ButtonRecord HearAnswerButtons[kMaxChordHears];
  ButtonRecord InversionList;
  ButtonRecord HearInversionList;

  // Hit-test orders by progress (filled at creation).
  std::array<ScreenButton, 40> AnsweringOrder{};
  std::size_t AnsweringCount = 0;
  std::array<ScreenButton, 16> RehearOrder{};
  std::size_t RehearCount = 0;
  std::array<ScreenButton, 1> QuitOrder{};
};

extern ChordLessonCells ChordLessons[kChordScreenCount];

// Shared action codes.
constexpr int32_t kChordQuit = 55;
constexpr int32_t kChordSpatial = 59;
constexpr int32_t kChordSimultanious = 128;
constexpr int32_t kChordArpeggiated = 129;
constexpr int32_t kChordSetRootC = 130;
constexpr int32_t kChordAnswerBase = 140;
constexpr int32_t kChordPause = 161;
constexpr int32_t kChordHearBase = 162;
constexpr int32_t kChordInstrumentList = 192;
constexpr int32_t kChordAnswerList = 193;  // lesson 18: the hear-inversion list
constexpr int32_t kChordHearList = 194;

// Stop of the statistics step (the root's name is unknown).
constexpr int32_t kStopChordRootName = 18514;

// The family's routines, over a screen index.
void CreateChordLessonButtons(int32_t screen);
int32_t ChordLessonButtonHit(int32_t screen, ButtonRecord& rec);
void ChordLessonKeyboard(int32_t screen, unsigned char key);
void ChordLessonMouse(int32_t screen, int button, int state, int x, int y);
void ChordLessonMotion(int32_t screen, int x, int y);
void ChordLessonPassiveMotion(int32_t screen, int x, int y);
// The hit-test orders of the screen's present state.
HitOrders ChordLessonHitOrders(int32_t screen);
void HandleChordLessonAction(int32_t screen);
void ChordLessonDisplay(int32_t screen);
int32_t CountChordLessonChoices(int32_t screen);
void DropChordLessonWrongChoice(int32_t screen);
void DrawChordLessonQuitButton(int32_t screen);
void DrawChordLessonButtons(int32_t screen);
void DrawChordLessonRehearButtons(int32_t screen);
void DrawChordLessonScorePanel(int32_t screen);

// Judging: whether the given cells hold an answer, whether it is right.
bool ChordAnswerGiven(int32_t screen);
bool ChordAnswerRight(int32_t screen);
// True when the question's chord sounds alike in every inversion (an augmented
// triad, a diminished seventh) and the answer names its quality with any
// inversion: the same sound, right whichever inversion was meant.
bool ChordAnswerNamesTheSound(int32_t screen);
// The index of the correct answer's button.
int32_t ChordCorrectButton(int32_t screen);
// The index of the given answer's button; -1 when no button stands for it.
int32_t ChordGivenButton(int32_t screen);
// The root class (0 = A) of a pitch by its name in C; stops 18514 with the hint when unknown.
int32_t ChordRootClass(int32_t pitch, int32_t hint);
// Counts the question's answer in the learner's statistics (feedback frame 103).
void CountChordAnswer(int32_t screen);
// The C that Set Root C moves the chord's root to, for a root pitch, the
// learner's voice range and the lowest voice of the chord: the lowest voice
// stays at or above the lowest sampled pitch.
int32_t SetRootCTarget(int32_t rootPitch, int32_t tessitura, int32_t lowestPitch);
// The pan of a voice at window x (Spatial, Simultanious).
int32_t ChordVoicePan(int32_t x);

// The screen words' routine sets.
#define SONOPTRA_CHORD_LESSON_ROUTINES(W, S)                                                  \
  inline void Create##W##Buttons() { CreateChordLessonButtons(S); }                           \
  inline int32_t W##ButtonHit(ButtonRecord& rec) { return ChordLessonButtonHit(S, rec); }     \
  inline void W##Keyboard(unsigned char key, int, int) { ChordLessonKeyboard(S, key); }       \
  inline void W##SpecialKey(int, int, int) {}                                                 \
  inline void W##Mouse(int b, int s, int x, int y) { ChordLessonMouse(S, b, s, x, y); }       \
  inline void W##Motion(int x, int y) { ChordLessonMotion(S, x, y); }                         \
  inline void W##PassiveMotion(int x, int y) { ChordLessonPassiveMotion(S, x, y); }           \
  inline void Handle##W##Action() { HandleChordLessonAction(S); }                             \
  inline void W##Display() { ChordLessonDisplay(S); }                                         \
  inline int32_t Count##W##Choices() { return CountChordLessonChoices(S); }                   \
  inline void Draw##W##QuitButton() { DrawChordLessonQuitButton(S); }                         \
  inline void Draw##W##Buttons() { DrawChordLessonButtons(S); }                               \
  inline void Draw##W##RehearButtons() { DrawChordLessonRehearButtons(S); }                   \
  inline void Draw##W##ScorePanel() { DrawChordLessonScorePanel(S); }

SONOPTRA_CHORD_LESSON_ROUTINES(TriadInversionLesson, kTriadInversionScreen)
SONOPTRA_CHORD_LESSON_ROUTINES(TriadQualityLesson, kTriadQualityScreen)
SONOPTRA_CHORD_LESSON_ROUTINES(TriadQualityInversionLesson, kTriadQualityInversionScreen)
SONOPTRA_CHORD_LESSON_ROUTINES(SeventhInversionLesson, kSeventhInversionScreen)
SONOPTRA_CHORD_LESSON_ROUTINES(SeventhQualityLesson, kSeventhQualityScreen)
SONOPTRA_CHORD_LESSON_ROUTINES(SeventhQualityInversionLesson, kSeventhQualityInversionScreen)
