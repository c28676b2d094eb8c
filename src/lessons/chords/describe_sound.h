// The describe-the-sound lesson (screen state 41, lesson 29): a single note,
// an interval, a triad or a seventh chord sounds, and the learner describes
// it with five lists (kind, root name, root octave, interval or quality,
// inversion) and "Check Answer". A description that is incomplete or cannot
// be played between C2 and C6 is refused with an alert; an accepted one is
// judged item by item, each right item earning a fifth of the points to earn.
// Built on the ear-training lesson frame (progress list, preparation pieces,
// phases, Quit, statistics, score panel).
#pragma once
#include <cstdint>
#include <string>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "music/voices.h"

// SoundKind: the number of sounding voices is the kind plus one.
enum SoundKind : int32_t {
  SoundSingleNote = 0,
  SoundInterval = 1,
  SoundTriad = 2,
  SoundSeventhChord = 3,
  SoundNoKind = 4,  // answers only: no kind chosen
};

// None values of the answer items.
constexpr int32_t kNoPitchClass = 12;
constexpr int32_t kNoOctave = 7;
constexpr int32_t kNoInterval = 13;
constexpr int32_t kNoQuality = 0;
constexpr int32_t kNoInversion = 4;
constexpr int32_t kHearNoteCount = 12;

struct DescribeSoundLessonCells {
  EarLessonCells Frame;  // progress, phase, frame counter, actions, clip buffers, exercise counts
  // The question.
  int32_t QuestionNoteCount = 4;
  int32_t QuestionKind = SoundSeventhChord;
  VoiceRecord RootVoice;  // the question's root; always rebuilt as live voice 1
  int32_t QuestionInterval = kNoInterval;
  int32_t QuestionQuality = kNoQuality;
  int32_t QuestionInversion = kNoInversion;
  int32_t GeneratedQuality = 0;
  int32_t GeneratedInversion = 0;
  // The voices first played, index 1..4: a question of random notes is
  // rebuilt from them instead of drawing new notes.
  VoiceRecord QuestionVoices[5];
  // The learner's description; the items are kept per sound kind.
  int32_t AnswerKind = SoundNoKind;
  int32_t AnswerNote[4] = {kNoPitchClass, kNoPitchClass, kNoPitchClass, kNoPitchClass};
  int32_t AnswerOctave[4] = {kNoOctave, kNoOctave, kNoOctave, kNoOctave};
  int32_t AnswerQuality[4] = {kNoQuality, kNoInterval, kNoQuality, kNoQuality};
  int32_t AnswerInversion[4] = {kNoInversion, kNoInversion, kNoInversion, kNoInversion};
  uint8_t CheckRequested = 0;
  // The judgement of the last accepted description.
  int32_t CorrectItems = 0;
  uint8_t NoteRight = 0;
  uint8_t OctaveRight = 0;
  uint8_t QualityRight = 0;
  uint8_t InversionRight = 0;
  // Sound and help state.
  uint8_t FlatSpelling = 0;
  uint8_t Spatial = 0;
  uint8_t ShowOnStaff = 0;
  uint8_t RootSounding = 0;
  uint8_t ShowHearButtons = 0;
  int32_t HiddenVoices[3] = {0, 0, 0};
  uint8_t AnswerSounding = 0;
  uint8_t QuestionSounding = 0;
  uint8_t ArpeggioSounding = 0;
  int32_t Instrument = Flute;
  int32_t HearOctave = 3;
  // Buttons, in creation order.
  ButtonRecord QuitButton;
  ButtonRecord InstrumentList;
  ButtonRecord SimultaniousButton;
  ButtonRecord SpatialButton;
  ButtonRecord ArpeggiatedButton;
  ButtonRecord RootNoteButton;
  ButtonRecord HearButtonsButton;
  ButtonRecord OnStaffButton;
  ButtonRecord CheckAnswerButton;
  ButtonRecord InversionList;
  ButtonRecord SoundKindList;
  ButtonRecord NoteNameList;
  ButtonRecord OctaveList;
  ButtonRecord QualityList;
  ButtonRecord HearNoteButtons[kHearNoteCount];  // C .. B
  ButtonRecord HearOctaveList;
  ButtonRecord YourAnswerButton;
  ButtonRecord CorrectAnswerButton;
  ButtonRecord PauseButton;
};

extern DescribeSoundLessonCells DescribeSound;
extern const EarLessonUnit kDescribeSoundUnit;

// Action codes.
constexpr int32_t kDescribeSoundQuit = 55;
constexpr int32_t kDescribeSoundSpatial = 59;
constexpr int32_t kDescribeSoundSimultanious = 128;
constexpr int32_t kDescribeSoundArpeggiated = 129;
constexpr int32_t kDescribeSoundCheckAnswer = 147;
constexpr int32_t kDescribeSoundHearButtons = 154;
constexpr int32_t kDescribeSoundOnStaff = 157;
constexpr int32_t kDescribeSoundRootNote = 158;
constexpr int32_t kDescribeSoundYourAnswer = 159;
constexpr int32_t kDescribeSoundCorrectAnswer = 160;
constexpr int32_t kDescribeSoundPause = 161;
constexpr int32_t kDescribeSoundHearNoteBase = 162;  // + pitch class 0 (C) .. 11 (B)
constexpr int32_t kDescribeSoundInstrumentList = 192;
constexpr int32_t kDescribeSoundInversionList = 193;
constexpr int32_t kDescribeSoundSoundKindList = 194;
constexpr int32_t kDescribeSoundNoteNameList = 195;
constexpr int32_t kDescribeSoundOctaveList = 196;
constexpr int32_t kDescribeSoundQualityList = 197;
constexpr int32_t kDescribeSoundHearOctaveList = 198;

// The screen's routine set.
void CreateDescribeSoundLessonButtons();
int32_t DescribeSoundLessonButtonHit(ButtonRecord& rec);
void DescribeSoundLessonKeyboard(unsigned char key, int x, int y);
void DescribeSoundLessonSpecialKey(int key, int x, int y);
void DescribeSoundLessonMouse(int button, int state, int x, int y);
void DescribeSoundLessonMotion(int x, int y);
void DescribeSoundLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders DescribeSoundLessonHitOrders();
void HandleDescribeSoundLessonAction();
void DescribeSoundLessonDisplay();
void DrawDescribeSoundLessonQuitButton();
void DrawDescribeSoundLessonButtons();
void DrawDescribeSoundLessonRehearButtons();
void DrawDescribeSoundLessonOctaveChooser();
void DrawDescribeSoundLessonQuestions();
void DrawDescribeSoundLessonScorePanel();
void SetDescribeSoundLessonFrame(int32_t n);
void AdvanceDescribeSoundLessonFrame();
void NextDescribeSoundLessonPhase();
void StopDescribeSoundLessonNarrator();
void DescribeSoundLessonStatisticsHook();

// Sound building. Both builders rebuild the live voices, copy them into the
// played voices and return the flat-spelling flag.
bool BuildDescribeSoundLessonAnswerSound(int32_t kind);
bool BuildDescribeSoundLessonQuestionSound(bool spatial, int32_t kind, VoiceRecord rootVoice, int32_t interval,
                                           int32_t quality, int32_t inversion);
// Whether the described triad (kind 2) or seventh chord lies within C2..C6;
// the voices are left as they were.
bool BuildDescribeSoundLessonChord(int32_t kind, int32_t pitchClass, int32_t octave, int32_t quality,
                                   int32_t inversion);

// The question: its note count (1 with 1/32, 2 with 5/32, 3 and 4 with 13/32
// each) drawn with the given draw, and the whole question start.
int32_t DrawDescribeSoundNoteCount(int32_t (*below)(int32_t));
void StartDescribeSoundQuestion();

// Check, judging and points.
bool CheckDescribeSoundAnswer();
void JudgeDescribeSoundAnswer();
void AddDescribeSoundPoints();
