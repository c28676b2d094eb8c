// The drawing pieces of the introduction lesson's scenes: pictures chosen by
// number from the image sets, sprites, vibrating strings, lines and marks,
// labels, composite scenes, the chord voices of the sound demonstrations,
// text boxes and growing pages, speech bubbles and the mascot.
#pragma once
#include <cstdint>
#include <string>

// Binds a texture for a scene piece; a name of 0 (a set not loaded) stops with 77.
void BindIntroLessonTexture(uint32_t target, uint32_t texture);

// Pictures (quads at z -8 with blending).
void DrawIntroLessonRatioRevealPicture(bool f1, bool f2, bool f3);
void DrawIntroLessonRatioMathPicture(int32_t n);
void DrawIntroLessonGuitarPicture(int32_t n);
void DrawIntroLessonSheetPicture(int32_t n);
void DrawIntroLessonHearingPicture(int32_t n);
void DrawIntroLessonSlidingLadder(int32_t step);
void DrawIntroLessonLadderPicture(int32_t a, int32_t n);
void DrawIntroLessonIntervalLadderPicture(int32_t n);
void DrawIntroLessonStringIntroPicture(int32_t n);
void DrawIntroLessonStringPicture(int32_t n);
void DrawIntroLessonStringPartsPicture(int32_t n);
void DrawIntroLessonQuizPicture();
void DrawIntroLessonRatioSliderPicture(int32_t n, int32_t x, int32_t y);

// The (set, picture) a picture routine binds for a number; set 0: none.
struct IntroPictureChoice {
  int32_t set = 0;
  int32_t index = 0;
};
IntroPictureChoice IntroStringPictureOf(int32_t n);
IntroPictureChoice IntroStringPartsPictureOf(int32_t n);
IntroPictureChoice IntroSheetPictureOf(int32_t n);
IntroPictureChoice IntroLadderPictureOf(int32_t n);
IntroPictureChoice IntroRevealPictureOf(bool f1, bool f2, bool f3);
// Where the ladder picture of step a stands (y of its origin).
int32_t IntroLadderPictureY(int32_t a);

// Sprites.
void DrawIntroLessonBirds(int32_t x, int32_t y, int32_t frame);
void DrawIntroLessonSidePicture(int32_t x, int32_t y);
void DrawIntroLessonTallPicture(int32_t choice, int32_t x, int32_t y);

// Strings (shape 0 straight, 1 bowed up, 2 bowed down).
void DrawStringSegment(int32_t x, int32_t y, bool red, int32_t shape);
void DrawIntroLessonLongStringSegment(int32_t x, int32_t y, bool red, int32_t shape);
void DrawStringSegmentWithArrow(int32_t x, int32_t y, bool red, int32_t shape, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2, int32_t width);

// Lines and marks.
void DrawIntroLessonHintBarLine();
void DrawIntroLessonStaffLines(bool withLedger);
void DrawIntroLessonStepMark(int32_t k, bool half);
void DrawIntroLessonMajorScaleSteps(int32_t n);
// The end x of a stippled mark of the given length.
int32_t IntroStippledMarkEnd(int32_t length);
void DrawIntroLessonStippledMark(int32_t k, int32_t length);
void DrawIntroLessonFretMarks();
void DrawIntroLessonOctaveMark(int32_t count);

// Labels.
void DrawIntroLessonScaleLabels();
void DrawIntroLessonABLabels(int32_t n);
void DrawIntroLessonTwoThirdsLabel();

// Composite scenes.
void DrawIntroLessonFretSheetScene();
void DrawIntroLessonFretStringsScene(bool rootFound, bool thirdFound, bool fifthFound);

// Chord voices of the demonstrations.
void SetUpIntroLessonDemoVoices();
void SetIntroLessonVoiceGain(int32_t voice, int32_t percent);

// Text boxes and pages.
void DrawIntroLessonTextBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t textX, int32_t textY,
                            const std::string& line1, const std::string& line2 = "", const std::string& line3 = "");
void DrawIntroLessonChordDefinition(int32_t lines);
void DrawIntroLessonStringAttributesPage(int32_t items);
void DrawIntroLessonSummaryPage(int32_t lines);
void DrawIntroLessonScalesPage(int32_t lines);
// The lines a page shows for a count (texts in order), for the pages' tests.
int32_t IntroScalesPageProseLines(int32_t lines);
const char* IntroScalesStepLine(int32_t lines);  // "" when none is drawn

// Speech bubbles: the pointer below the box, or rising from its top edge.
void DrawIntroLessonSpeechBubble(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                                 const std::string& line1, const std::string& line2 = "",
                                 const std::string& line3 = "");
void DrawIntroLessonSpeechBubbleTailUp(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                                       const std::string& line1, const std::string& line2 = "",
                                       const std::string& line3 = "");

// The mascot at the current origin (the timelines set origin and colour).
void DrawIntroLessonMascot(int32_t pose, int32_t frame, int32_t clipLength, int32_t restMouth);
void DrawIntroLessonMascotThreeClips(int32_t pose, int32_t frame, int32_t end1, int32_t rest1, int32_t start2,
                                     int32_t end2, int32_t rest2, int32_t start3, int32_t end3, int32_t rest3);
void DrawIntroLessonMascotPicture(uint32_t texture);
void DrawIntroLessonMascotStill(int32_t x, int32_t y, int32_t kind);
void DrawIntroLessonQuietMascot(int32_t x, int32_t y, int32_t kind);
