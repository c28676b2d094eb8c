// The introduction lesson (screen state 8, lesson 1): a narrated film in
// frames. The mascot talks through recorded clips over animated pictures and
// small exercises stop the film until the learner answers. This unit holds
// the screen's cells and buttons, its input, its actions, the frame counter,
// the topic control, the preparation that loads the song, the lesson-wide
// pictures and the narrator clips, and the release of all of it on leaving.
// The topics' scenes are in intro_topics.cpp.
#pragma once
#include <cstdint>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "lessons/intro/intro_mascot_rows.h"
#include "lessons/narrated/narrated_film.h"
#include "core/screens.h"

enum IntroLessonAction : int32_t {
  IntroPreviousPage = 53,
  IntroNextPage = 54,
  IntroQuit = 55,
  IntroSimultanious = 56,
  IntroArpeggiated = 57,
  IntroShowNotes = 58,
  IntroSpatial = 59,
  IntroCountFirst = 60,     // .. 64
  IntroRatioFirst = 65,     // .. 69
  IntroFretFirst = 70,      // .. 74
  IntroLadderFirst = 75,    // .. 87
  IntroHigher = 88,
  IntroSame = 89,
  IntroLower = 90,
  IntroSequential = 91,
  IntroTogether = 92,
  IntroWithReference = 93,
  IntroShowFrequence = 94,
  IntroIntervalFirst = 95,  // .. 107
  IntroRatioSliderDrag = 109,
  IntroRatioSliderRelease = 110,
  IntroDelayPress = 112,
  IntroDelayRelease = 113,
  IntroReferenceField = 114,
  IntroInstrumentList = 115,
};

struct IntroLessonCells {
  int32_t Progress = 0;
  int32_t Topic = 1;
  LessonFrameCounter Frame;
  ScreenCells Actions;  // PendingAction and QueuedAction
  int32_t InstrumentChoice = 1;
  bool TopicPrepared = false;
  bool NewChordWanted = false;

  // The how-many-notes question.
  int32_t NoteCount = 1;
  int32_t PlayedNoteCount = 0;
  int32_t NoOfSoundsAnswer = 0;
  int32_t CheckFrame = 1000;
  int32_t FeedbackStartMs = 0;
  // The string-length question.
  int32_t StringLengthAnswer = 0;
  // The ratio slider.
  double RatioSliderHz = 220.0;
  int32_t RatioReleaseRelY = 0;  // where the slider was let go
  int32_t RatioMarkerX = -110;
  int32_t RatioMarkerY = 158;
  bool RatioHovered[3] = {false, false, false};
  bool RatioFound[3] = {false, false, false};
  // The later exercises' answer cells, written by their buttons.
  int32_t FretCountAnswer = -1;
  bool BMajorRootFound = false;
  bool BMajorThirdFound = false;
  bool BMajorFifthFound = false;
  int32_t LastLadderStep = 1;
  int32_t HearingAnswer = 0;
  int32_t HearingPlayMode = 1;
  int32_t GapSliderPosition = 0;
  int32_t GapSliderMark = 0;
  double GapSliderMs = 1500.0;
  double ToneGapMs = 1500.0;
  double MinimumGapMs = 1500.0;
  double ReferenceToneHz = 440.0;
  double FirstToneHz = 440.0;
  double SecondToneHz = 440.0;
  bool PerfectFifthFound = false;
  bool PerfectFourthFound = false;
  bool MajorSecondFound = false;
  int32_t LastIntervalClicked = 0;

  // The narrator clips: buffers 1..456 hold the clips (those the film needs
  // soon); their lengths in frames and the stretches in which their words
  // are heard, measured for all of them in the preparation.
  NarratorClips Clips;
  int32_t ClipFrames[457] = {};
  IntroClipSpeech ClipSpeech[457] = {};

  // The 59 records, in creation order.
  ButtonRecord PreviousPage, NextPage, Quit;
  ButtonRecord PlayModes[4];  // "Simultaneous", "Arpeggiated", "ShowNotes", "Spatial"
  ButtonRecord Counts[5];     // "1" .. "5"
  ButtonRecord Instrument;
  ButtonRecord Ratios[5];     // "  3/5" .. "  3/2"
  ButtonRecord RatioSlider;
  ButtonRecord Frets[5];      // "    1" .. "    5"
  ButtonRecord Ladder[13];
  ButtonRecord Hearing[3];    // "higher", "same", "lower"
  ButtonRecord HearingModes[4];
  ButtonRecord ReferenceField;
  ButtonRecord DelaySlider;
  ButtonRecord Intervals[13];  // "Octave" .. "Unison"
};

extern IntroLessonCells IntroLesson;

void CreateIntroLessonButtons();
void IntroLessonUnitInit();
void IntroLessonKeyboard(unsigned char key, int x, int y);
void IntroLessonSpecialKey(int key, int x, int y);
void IntroLessonMouse(int button, int state, int x, int y);
void IntroLessonMotion(int x, int y);
void IntroLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders IntroLessonHitOrders();
int32_t IntroLessonButtonHit(ButtonRecord& rec);
void HandleIntroLessonAction();
void IntroLessonDisplay();

void SetIntroLessonFrame(bool restart, int32_t frame);
void AdvanceIntroLessonFrame();
void StartIntroLessonTopic(bool preset);
void BuildNarratorClipPaths();
const std::string& IntroLessonClipPath(int32_t k);
// Releases Images1, Images27, the song's source and (once made) the clip buffers.
void FreeIntroLessonResources();
// Frees every topic set and the lesson's resources (the three ways out).
void FreeAllIntroLessonSets();
// Starts clip k on the narrator's source.
void PlayIntroLessonClip(int32_t k);

// Drawing pieces of the screen.
void DrawIntroLessonPageButtons();
void DrawIntroLessonNoOfSoundsButtons();
void DrawIntroLessonRatioButtons();
void DrawIntroLessonFretButtons();
void DrawIntroLessonHearingButtons();
void DrawIntroLessonIntervalButtons();
void DrawIntroLessonRatioSlider();
void DrawIntroLessonDelaySlider();

// The work of the topic states (intro_topics.cpp).
void RunIntroLessonTopicState();
// The topic frame's title, separator, hint-bar line and navigation panel.
void DrawIntroLessonFrameHead(const char* title);
// The same with the title at x and its separator from lineFrom to lineTo; the
// navigation panel only where the state has one.
void DrawIntroLessonFrameHeadAt(const char* title, int32_t x, int32_t lineFrom, int32_t lineTo, bool navigation);
// The title again, over pictures drawn after the head: black letters, each
// with a one-pixel rim of the page's colour, so that a picture behind the
// title (a ladder, say) stays visible around it and never washes it out.
void DrawIntroLessonTitleOver(const char* title, int32_t x);
// The loading bar of the topics: fill fraction done (0..1).
void DrawIntroLessonLoadingBar(double done);
// The ratio exercise's picture, drawn by the slider's drag action itself.
void DrawIntroLessonRatioExercise();
