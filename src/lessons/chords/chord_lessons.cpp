/*
 * Runs six chord-recognition screens with one set of routines: the index s picks a constant row of
 * layout, texts and codes from kChordScreens and the matching mutable record in ChordLessons.
 * ChordLessonDisplay is the frame entry and sends each frame to preparation, answering, feedback,
 * rehear or statistics. Mouse and key input goes through a ScreenTemplate and becomes an action
 * code, which HandleChordLessonAction carries out before the next drawing. Chords are rebuilt from
 * the stored root voice into the live voices, and SaveVoicesA hands them to the chord player,
 * whose tick runs in FrameTail. CreateChordLessonButtons has to fill a screen's button orders
 * before input or drawing can use them.
 */
#include "lessons/chords/chord_lessons.h"

#include <AL/al.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "media/accompaniment_load.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/recognition.h"
#include "music/note_panel.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/spelling.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"
#include "singing/staff_symbols.h"
#include "singing/take_cells.h"
#include "users/users_file.h"

// --- rows and tables --------------------------------------------------------------

namespace {

// Indexed by inversion number, with 0 for root position. InversionName checks the range first,
// because the answer cells use 4 for "no inversion chosen", which has no name here.
constexpr const char* kInversionNamesLong[4] = {"Root Position", "First Inversion", "Second Inversion",
                                                "Third Inversion"};
// Read on the screen that asks for triad quality and inversion together. A triad has three
// positions, so there is no fourth name, and InversionName stops at index 2 for that screen.
constexpr const char* kInversionNamesShort[3] = {"Root Position", "1st Inversion", "2nd Inversion"};
// By ChordQuality 2..9.
constexpr const char* kQualityNames[8] = {"Major",     "Minor",          "Augmented",  "Diminished",
                                          "Dominant",  "HalfDiminished", "MinorMajor", "AugmentedMajor"};
// The list items of the answer-inversion list (lesson 23).
constexpr const char* kAnswerInversionItems[5] = {"unknown", "RootPosition", "FirstInversion", "SecondInversion",
                                                  "ThirdInversion"};

// The place in the table is the inversion number that StoreAnswer records, so the order must stay
// root, first, second. Rectangles are written x1, x2, y1, y2.
constexpr ChordButtonSpec kTriadInversionAnswers[3] = {
    {"RootPosition", {775, 920, 409, 427}, "Click if you think the chord is played in root position",
     "Release Button if you think the chord is in root position"},
    {"FirstInversion", {775, 920, 386, 404}, "Click if you think the chord is played in first inversion",
     "Release Button if you think the chord is in first inversion"},
    {"SecondInversion", {775, 920, 363, 381}, "Click if you think the chord is played in second inversion",
     "Release Button if you think the chord is in second inversion"},
};

// HearChord passes the button's index on as the inversion to build, so these entries too must
// stand in inversion order.
constexpr ChordButtonSpec kTriadInversionHears[3] = {
    {"RootPosition", {225, 370, 143, 161}, "Click to hear the chord in root position",
     "Release Button to hear the chord in root position"},
    {"FirstInversion", {375, 520, 143, 161}, "Click to hear the chord in first inversion",
     "Release Button to hear the chord in first inversion"},
    {"SecondInversion", {525, 670, 143, 161}, "Click to hear the chord in second inversion",
     "Release Button to hear the chord in second inversion"},
};

// The first three entries are the triad ones, which keeps places and hints equal on both position
// screens. The fourth goes one step of 23 pixels lower: 363 - 23 = 340.
constexpr ChordButtonSpec kSeventhInversionAnswers[4] = {
    kTriadInversionAnswers[0],
    kTriadInversionAnswers[1],
    kTriadInversionAnswers[2],
    {"ThirdInversion", {775, 920, 340, 358}, "Click if you think the chord is played in third inversion",
     "Release Button if you think the chord is in third inversion"},
};

constexpr ChordButtonSpec kSeventhInversionHears[4] = {
    {"Root Position", {215, 340, 143, 161}, "Click to hear the chord in root position",
     "Release Button to hear the chord in root position"},
    {"1st Inversion", {344, 469, 143, 161}, "Click to hear the chord in first inversion",
     "Release Button to hear the chord in first inversion"},
    {"2nd Inversion", {473, 598, 143, 161}, "Click to hear the chord in second inversion",
     "Release Button to hear the chord in second inversion"},
    {"3rd Inversion", {602, 727, 143, 161}, "Click to hear the chord in third inversion",
     "Release Button to hear the chord in third inversion"},
};

// Entry k stands for quality 2 + k, so "Augmented" at index 2 is quality 4. StoreAnswer and
// ButtonFor both rely on this offset.
constexpr ChordButtonSpec kTriadQualityAnswers[4] = {
    {"Major", {775, 880, 409, 427}, "Click if you think the answer is Major quality",
     "Release Button if you think the answer is Major quality"},
    {"Minor", {775, 880, 386, 404}, "Click if you think the answer is minor quality",
     "Release Button if you think the answer is minor quality"},
    {"Augmented", {775, 880, 363, 381}, "Click if you think the answer is augmented quality",
     "Release Button if you think the answer is augmented quality"},
    {"Diminished", {775, 880, 340, 358}, "Click if you think the answer is diminished quality",
     "Release Button if you think the answer is diminished quality"},
};

// Used by both the triad quality screen and the combined triad screen. HearChord builds quality 2
// + m for entry m, whatever the caption says, so caption and place must agree.
constexpr ChordButtonSpec kTriadQualityHears[4] = {
    {"Major", {225, 330, 143, 161}, "Click to hear the chord in Major quality",
     "Release Button to hear the chord in Major quality"},
    {"Minor", {335, 440, 143, 161}, "Click to hear the chord in minor quality",
     "Release Button to hear the chord in minor quality"},
    {"Augmented", {445, 550, 143, 161}, "Click to hear the chord in augmented quality",
     "Release Button to hear the chord in augmented quality"},
    {"Diminished", {555, 660, 143, 161}, "Click to hear the chord in diminished quality",
     "Release Button to hear the chord in diminished quality"},
};

// Four qualities times three positions, 23 pixels apart from y 409 down;
// wide enough that "Diminished Root" keeps clear of its outline.
#define SONOPTRA_QI(caption, k, quality, position)                                                            \
  {caption,                                                                                                   \
   {775, 927, 409 - 23 * (k), 427 - 23 * (k)},                                                                \
   "Click if you think the chord is " quality " in " position,                                                 \
   "Release Button if you think the chord is " quality " in " position}
// The index is (quality - 2) * 3 + inversion: "Minor 2nd" is quality 3 and inversion 2, which
// gives 5, and its rectangle runs from 409 - 115 = 294 to 312. StoreAnswer takes the index apart
// with the same factor 3, so rows cannot be reordered here alone.
constexpr ChordButtonSpec kTriadQualityInversionAnswers[12] = {
    SONOPTRA_QI("Major Root", 0, "Major", "Root Position"),
    SONOPTRA_QI("Major 1st", 1, "Major", "First Inversion"),
    SONOPTRA_QI("Major 2nd", 2, "Major", "Second Inversion"),
    SONOPTRA_QI("Minor Root", 3, "minor", "Root Position"),
    SONOPTRA_QI("Minor 1st", 4, "minor", "First Inversion"),
    SONOPTRA_QI("Minor 2nd", 5, "minor", "Second Inversion"),
    SONOPTRA_QI("Augmented Root", 6, "augmented", "Root Position"),
    SONOPTRA_QI("Augmented 1st", 7, "augmented", "First Inversion"),
    SONOPTRA_QI("Augmented 2nd", 8, "augmented", "Second Inversion"),
    SONOPTRA_QI("Diminished Root", 9, "diminished", "Root Position"),
    SONOPTRA_QI("Diminished 1st", 10, "diminished", "First Inversion"),
    SONOPTRA_QI("Diminished 2nd", 11, "diminished", "Second Inversion"),
};
#undef SONOPTRA_QI

// Eight qualities, 23 pixels apart from the top row (lesson 22 from y 439, lesson 23 from 469).
#define SONOPTRA_Q7(caption, word, x1, x2, top, k)                                                            \
  {caption,                                                                                                   \
   {x1, x2, (top) - 23 * (k), (top) + 18 - 23 * (k)},                                                         \
   "Click if you think the answer is " word " quality",                                                        \
   "Release Button if you think the answer is " word " quality"}
// The last argument of each entry sets both the row on the screen and, through the array position,
// the quality 2 + k. With top 439 the eighth button lies at 439 - 161 = 278 to 296.
#define SONOPTRA_Q7_SET(x1, x2, top)                                                                          \
  {SONOPTRA_Q7("Major", "Major", x1, x2, top, 0),                                                             \
   SONOPTRA_Q7("Minor", "minor", x1, x2, top, 1),                                                             \
   SONOPTRA_Q7("Augmented", "augmented", x1, x2, top, 2),                                                     \
   SONOPTRA_Q7("Diminished", "diminished", x1, x2, top, 3),                                                   \
   SONOPTRA_Q7("Dominant", "Dominant", x1, x2, top, 4),                                                       \
   SONOPTRA_Q7("HalfDiminished", "halfDiminished", x1, x2, top, 5),                                           \
   SONOPTRA_Q7("MinorMajor", "minorMajor", x1, x2, top, 6),                                                   \
   SONOPTRA_Q7("AugmentedMajor", "augmentedMajor", x1, x2, top, 7)}
constexpr ChordButtonSpec kSeventhQualityAnswers[8] = SONOPTRA_Q7_SET(775, 915, 439);
// Placed 12 pixels further left than on lesson 22, so that the column ends at 903 and leaves room
// for the inversion list, which begins at 915.
constexpr ChordButtonSpec kSeventhQualityInversionAnswers[8] = SONOPTRA_Q7_SET(763, 903, 469);
#undef SONOPTRA_Q7_SET
#undef SONOPTRA_Q7

// Two rows of four, the upper one first. The index still runs straight through the qualities, so
// "Dominant", the first of the lower row, is index 4 and quality 6.
constexpr ChordButtonSpec kSeventhQualityHears[8] = {
    {"Major", {171, 306, 166, 184}, "Click to hear the chord in Major quality",
     "Release Button to hear the chord in Major quality"},
    {"Minor", {311, 446, 166, 184}, "Click to hear the chord in minor quality",
     "Release Button to hear the chord in minor quality"},
    {"Augmented", {451, 586, 166, 184}, "Click to hear the chord in augmented quality",
     "Release Button to hear the chord in augmented quality"},
    {"Diminished", {591, 726, 166, 184}, "Click to hear the chord in diminished quality",
     "Release Button to hear the chord in diminished quality"},
    {"Dominant", {171, 306, 143, 161}, "Click to hear the chord in Dominant quality",
     "Release Button to hear the chord in Dominant quality"},
    {"HalfDiminished", {311, 446, 143, 161}, "Click to hear the chord in HalfDiminished quality",
     "Release Button to hear the chord in HalfDiminished quality"},
    {"MinorMajor", {451, 586, 143, 161}, "Click to hear the chord in MinorMajor quality",
     "Release Button to hear the chord in MinorMajor quality"},
    {"AugmentedMajor", {591, 726, 143, 161}, "Click to hear the chord in augmentedMajor quality",
     "Release Button to hear the chord in augmentedMajor quality"},
};

// The two position screens take the H1 wording and the four screens that ask for a quality take
// the H2 wording.
constexpr const char* kH1Click = "Click to show hear buttons";
constexpr const char* kH1Held = "Release Button to show Hear Buttons";
constexpr const char* kH2Click = "Click to see the hear buttons";
constexpr const char* kH2Held = "Release Button to see the hear buttons";

// The chord screens' own work on a preparation frame and their loading page
// (below, with the rest of the drawing).
void ChordPreparationFrame(int32_t frame);
void DrawChordLoadingScreen(const EarLessonUnit& unit, EarLessonCells& c);

// One set of timings serves the six screens, and the points cell is the one setting that differs.
// The frame numbers here are tied to literals further down: FeedbackStep acts on frames 60 and 103
// and colours buttons up to 244, and DrawFeedbackScreen treats 245 and later as closing. A change
// to feedbackStart, feedbackJump or scoringFrame has to be carried through to those places.
constexpr EarLessonUnit ChordUnit(int32_t* pointsCell) {
  return EarLessonUnit{
      .list = ProgressList::P1,
      .exerciseType = -1,  // the exercise file names Triad or SeventhChord
      .pointsCell = pointsCell,
      .pointsAtNewQuestion = 20,
      .feedbackStart = 60,
      .feedbackJump = 103,
      .scoringFrame = 244,
      .nextQuestionSetsFrame = true,
      .nextPhaseZeroesFrame = false,
      .loadingPanel = true,
      .loadingQuitLabel = "Quit Exercise ....... ",
      .loadingQuitLabelY = 32,
      .alert = {"Click \"Quit\" to return", "to the lessons choice menu", ""},
      .stops = {.narrator = 18501,
                .phase = 18505,
                .quitStop = 18506,
                .quitDetach = 18507,
                .unnamedProgress = 18508,
                .frame0 = 18509,
                .buffer = 18510,
                .clip = 18511,
                .frame40 = 18513,
                .idleProgress = 18515,
                .partTooWide = 0,
                .partTooNarrow = 0},
      .checkPart = nullptr,
      .preparationFrame = ChordPreparationFrame,
      .preparationLast = 22,
      .drawLoading = DrawChordLoadingScreen,
  };
}

// Fills unused places in the fixed-size text arrays. Text draws nothing for a null pointer, so
// loops over the arrays need no count.
constexpr ChordText kNoText = {nullptr, 0, 0};

}  // namespace

// The position in this array is the screen index s. kHooks, the handler list in ChordLessonDisplay
// and ChordLessons follow the same order, so a row cannot be moved alone. A list rectangle with x1
// = 0 means that the screen has no such list, and quarterLeaves = 0 means that it has no quarter
// help. The answerName entries carry places with null texts, because the name is looked up when it
// is drawn.
const ChordScreenRow kChordScreens[kChordScreenCount] = {
    // 27: lesson 15, triad position.
    {.state = 27, .lesson = 15, .word = "TriadInversionLesson", .ask = ChordAsk::Inversion, .notes = 3,
     .answerCount = 3, .hearCount = 3,
     .codes = {153, 154, 0, 156, 157, 158, 159}, .caps = {6, 5, 2, 0}, .halfLeaves = 2, .quarterLeaves = 0,
     .rootNameStopHint = 5, .helpRow1Y = 255, .helpRow2Y = 233, .instrumentY = 190,
     .onStaff = {495, 610, 233, 251}, .yourAnswer = {775, 890, 202, 220}, .correctAnswer = {895, 1030, 202, 220},
     .halfCaption = "Half Choices", .hearButtonsClick = kH1Click, .hearButtonsHeld = kH1Held,
     .halfClick = "Click to reduce choices to 50/50", .halfHeld = "Release Button to reduce choices to 50/50",
     .quarterClick = nullptr, .quarterHeld = nullptr,
     .answers = kTriadInversionAnswers, .hears = kTriadInversionHears,
     .inversionList = {0, 0, 0, 0}, .hearInversionList = {0, 0, 0, 0}, .hearInversionCode = 0,
     .hearInversionClickAnswering = nullptr, .hearInversionClickRehear = nullptr,
     .titlePrefix = "Identify Position: ", .feedbackTitle = "Name the Position ",
     .question = {{"In what position was", 770, 488}, {"the triad played?", 770, 468}, kNoText},
     .feedbackQuestion = {{"In what position was", 770, 488}, {"the triad played?", 770, 468}, kNoText},
     .questionBox = {755, 1067, 130, 510}, .helpTextsX = 780, .helpLabelsY = {259, 237, 194},
     .hearBoxTop = 186, .hearLabels = {{"Hear Chord in: ", 90, 147}, kNoText},
     .hint = "Choose the position", .correctLabel = {"Correct Answer:", 770, 340},
     .answerName = {{nullptr, 800, 315}, kNoText}, .helpTextsAfterReveal = true,
     .rehearLabel = {"Rehear Answer:", 770, 235},
     .continueLines = {{"To go to the next Exercise", 770, 175}, {"Click Continue", 770, 155}, kNoText},
     .unit = ChordUnit(&TriadPoints)},
    // 28: lesson 16, triad quality.
    {.state = 28, .lesson = 16, .word = "TriadQualityLesson", .ask = ChordAsk::Quality, .notes = 3,
     .answerCount = 4, .hearCount = 4,
     .codes = {153, 154, 0, 156, 157, 158, 159}, .caps = {6, 5, 2, 0}, .halfLeaves = 2, .quarterLeaves = 0,
     .rootNameStopHint = 6, .helpRow1Y = 255, .helpRow2Y = 233, .instrumentY = 190,
     .onStaff = {495, 610, 233, 251}, .yourAnswer = {775, 890, 202, 220}, .correctAnswer = {895, 1030, 202, 220},
     .halfCaption = "Half Choices", .hearButtonsClick = kH2Click, .hearButtonsHeld = kH2Held,
     .halfClick = "Click to reduce the choices to 50/50", .halfHeld = "Release Button to reduce choices to 50/50",
     .quarterClick = nullptr, .quarterHeld = nullptr,
     .answers = kTriadQualityAnswers, .hears = kTriadQualityHears,
     .inversionList = {0, 0, 0, 0}, .hearInversionList = {0, 0, 0, 0}, .hearInversionCode = 0,
     .hearInversionClickAnswering = nullptr, .hearInversionClickRehear = nullptr,
     .titlePrefix = "Identify Quality: ", .feedbackTitle = "Name the quality ",
     .question = {{"What quality has", 770, 488}, {"the triad played?", 770, 468}, kNoText},
     .feedbackQuestion = {{"What was the quality of", 770, 488}, {"the triad played?", 770, 468}, kNoText},
     .questionBox = {755, 1067, 130, 510}, .helpTextsX = 780, .helpLabelsY = {259, 237, 194},
     .hearBoxTop = 186, .hearLabels = {{"Hear Chord in: ", 90, 147}, kNoText},
     .hint = "Choose the quality", .correctLabel = {"Correct Answer:", 770, 315},
     .answerName = {{nullptr, 800, 290}, kNoText}, .helpTextsAfterReveal = false,
     .rehearLabel = {"Rehear Answer:", 770, 235},
     .continueLines = {{"To go to the next Exercise", 770, 175}, {"Click Continue", 770, 155}, kNoText},
     .unit = ChordUnit(&TriadPoints)},
    // 30: lesson 18, triad quality and position.
    {.state = 30, .lesson = 18, .word = "TriadQualityInversionLesson", .ask = ChordAsk::QualityInversion,
     .notes = 3, .answerCount = 12, .hearCount = 4,
     .codes = {153, 154, 157, 156, 158, 159, 160}, .caps = {7, 6, 6, 3}, .halfLeaves = 6, .quarterLeaves = 3,
     .rootNameStopHint = 0, .helpRow1Y = 255, .helpRow2Y = 233, .instrumentY = 190,
     .onStaff = {615, 730, 233, 251}, .yourAnswer = {930, 1065, 248, 266}, .correctAnswer = {930, 1065, 225, 243},
     .halfCaption = "1/2 Choices", .hearButtonsClick = kH2Click, .hearButtonsHeld = kH2Held,
     .halfClick = "Click to reduce the choices to 6", .halfHeld = "Release Button to reduce choices to 6",
     .quarterClick = "Click to reduce the choices to 3", .quarterHeld = "Release Button to reduce choices to 3",
     .answers = kTriadQualityInversionAnswers, .hears = kTriadQualityHears,
     .inversionList = {0, 0, 0, 0}, .hearInversionList = {272, 410, 165, 183}, .hearInversionCode = 193,
     .hearInversionClickAnswering = "Click for Inversion menu", .hearInversionClickRehear = "Click for inversion menu",
     .titlePrefix = "Identify quality and inversion: ", .feedbackTitle = "Name the quality and inversion ",
     .question = {{"What quality and", 770, 488}, {"position has the", 770, 468}, {"chord played?", 770, 448}},
     .feedbackQuestion = {{"What quality and", 770, 488}, {"position has the", 770, 468},
                          {"chord played?", 770, 448}},
     .questionBox = {755, 1067, 130, 510}, .helpTextsX = 955, .helpLabelsY = {259, 237, 194},
     .hearBoxTop = 186, .hearLabels = {{"Play Quality: ", 90, 147}, {"Hear ChordQuality in", 90, 169}},
     .hint = "Choose the quality and inversion", .correctLabel = {"Correct Answer:", 925, 395},
     .answerName = {{nullptr, 925, 370}, {nullptr, 925, 345}}, .helpTextsAfterReveal = false,
     .rehearLabel = {"Rehear Answer:", 930, 276},
     .continueLines = {{"To go to the", 930, 205}, {"next Exercise", 930, 185}, {"Click Continue", 930, 165}},
     .unit = ChordUnit(&TriadPoints)},
    // 33: lesson 21, seventh chord position.
    {.state = 33, .lesson = 21, .word = "SeventhInversionLesson", .ask = ChordAsk::Inversion, .notes = 4,
     .answerCount = 4, .hearCount = 4,
     .codes = {153, 154, 0, 156, 157, 158, 159}, .caps = {6, 5, 2, 0}, .halfLeaves = 2, .quarterLeaves = 0,
     .rootNameStopHint = 4, .helpRow1Y = 255, .helpRow2Y = 233, .instrumentY = 190,
     .onStaff = {495, 610, 233, 251}, .yourAnswer = {775, 890, 202, 220}, .correctAnswer = {895, 1030, 202, 220},
     .halfCaption = "Half Choices", .hearButtonsClick = kH1Click, .hearButtonsHeld = kH1Held,
     .halfClick = "Click to reduce choices to 50/50", .halfHeld = "Release Button to reduce choices to 50/50",
     .quarterClick = nullptr, .quarterHeld = nullptr,
     .answers = kSeventhInversionAnswers, .hears = kSeventhInversionHears,
     .inversionList = {0, 0, 0, 0}, .hearInversionList = {0, 0, 0, 0}, .hearInversionCode = 0,
     .hearInversionClickAnswering = nullptr, .hearInversionClickRehear = nullptr,
     .titlePrefix = "Identify Position: ", .feedbackTitle = "Name the Position ",
     .question = {{"In what position was", 770, 488}, {"the chord played?", 770, 468}, kNoText},
     .feedbackQuestion = {{"In what position was", 770, 488}, {"the chord played?", 770, 468}, kNoText},
     .questionBox = {755, 1067, 130, 510}, .helpTextsX = 780, .helpLabelsY = {259, 237, 194},
     .hearBoxTop = 186, .hearLabels = {{"Hear Chord in: ", 90, 147}, kNoText},
     .hint = "Choose the position", .correctLabel = {"Correct Answer:", 770, 316},
     .answerName = {{nullptr, 800, 291}, kNoText}, .helpTextsAfterReveal = true,
     .rehearLabel = {"Rehear Answer:", 770, 235},
     .continueLines = {{"To go to the next Exercise", 770, 175}, {"Click Continue", 770, 155}, kNoText},
     .unit = ChordUnit(&SeventhChordPoints)},
    // 34: lesson 22, seventh chord quality.
    {.state = 34, .lesson = 22, .word = "SeventhQualityLesson", .ask = ChordAsk::Quality, .notes = 4,
     .answerCount = 8, .hearCount = 8,
     .codes = {154, 155, 156, 157, 158, 159, 160}, .caps = {6, 5, 3, 2}, .halfLeaves = 4, .quarterLeaves = 2,
     .rootNameStopHint = 3, .helpRow1Y = 255, .helpRow2Y = 233, .instrumentY = 190,
     .onStaff = {615, 730, 233, 251}, .yourAnswer = {775, 890, 182, 200}, .correctAnswer = {895, 1030, 182, 200},
     .halfCaption = "1/2 Choices", .hearButtonsClick = kH2Click, .hearButtonsHeld = kH2Held,
     .halfClick = "Click to reduce the choices to 4", .halfHeld = "Release Button to reduce choices to 4",
     .quarterClick = "Click to reduce the choices to 2", .quarterHeld = "Release Button to reduce choices to 2",
     .answers = kSeventhQualityAnswers, .hears = kSeventhQualityHears,
     .inversionList = {0, 0, 0, 0}, .hearInversionList = {0, 0, 0, 0}, .hearInversionCode = 0,
     .hearInversionClickAnswering = nullptr, .hearInversionClickRehear = nullptr,
     .titlePrefix = "Identify Quality: ", .feedbackTitle = "Name the quality ",
     .question = {{"What quality has", 770, 488}, {"the chord played?", 770, 468}, kNoText},
     .feedbackQuestion = {{"What was the quality of", 770, 488}, {"the chord played?", 770, 468}, kNoText},
     .questionBox = {755, 1067, 130, 510}, .helpTextsX = 780, .helpLabelsY = {259, 237, 194},
     .hearBoxTop = 186, .hearLabels = {{"Hear", 90, 170}, {"Chord in: ", 90, 150}},
     .hint = "Choose the quality", .correctLabel = {"Correct Answer:", 770, 258},
     .answerName = {{nullptr, 800, 233}, kNoText}, .helpTextsAfterReveal = false,
     .rehearLabel = {"Rehear Answer:", 770, 207},
     .continueLines = {{"To go to the next Exercise", 770, 155}, {"Click Continue", 770, 135}, kNoText},
     .unit = ChordUnit(&SeventhChordPoints)},
    // 35: lesson 23, seventh chord quality and inversion.
    {.state = 35, .lesson = 23, .word = "SeventhQualityInversionLesson", .ask = ChordAsk::QualityAndList,
     .notes = 4, .answerCount = 8, .hearCount = 8,
     .codes = {154, 155, 156, 157, 158, 159, 160}, .caps = {6, 5, 3, 2}, .halfLeaves = 4, .quarterLeaves = 2,
     .rootNameStopHint = 3, .helpRow1Y = 279, .helpRow2Y = 257, .instrumentY = 224,
     .onStaff = {615, 730, 257, 275}, .yourAnswer = {775, 890, 182, 200}, .correctAnswer = {895, 1030, 182, 200},
     .halfCaption = "1/2 Choices", .hearButtonsClick = kH2Click, .hearButtonsHeld = kH2Held,
     .halfClick = "Click to reduce the choices to 4", .halfHeld = "Release Button to reduce choices to 4",
     .quarterClick = "Click to reduce the choices to 2", .quarterHeld = "Release Button to reduce choices to 2",
     .answers = kSeventhQualityInversionAnswers, .hears = kSeventhQualityHears,
     .inversionList = {915, 1063, 469, 487}, .hearInversionList = {171, 319, 190, 208}, .hearInversionCode = 194,
     .hearInversionClickAnswering = "Click for inversion menu", .hearInversionClickRehear = "Click for inversion menu",
     .titlePrefix = "Identify Quality: ", .feedbackTitle = "Name the quality ",
     .question = {{"What quality and inversion", 760, 518}, {"has the chord played?", 760, 498}, kNoText},
     .feedbackQuestion = {{"What quality and inversion", 760, 518}, {"has the chord played?", 760, 498}, kNoText},
     .questionBox = {745, 1067, 130, 540}, .helpTextsX = 780, .helpLabelsY = {283, 261, 228},
     .hearBoxTop = 213, .hearLabels = {{"Hear", 90, 194}, {"Chord in: ", 90, 174}},
     .hint = "Choose the quality", .correctLabel = {"Correct Answer:", 770, 284},
     .answerName = {{nullptr, 800, 259}, {nullptr, 800, 234}}, .helpTextsAfterReveal = false,
     .rehearLabel = {"Rehear Answer:", 760, 207},
     .continueLines = {{"To go to the next Exercise", 760, 155}, {"Click Continue", 760, 135}, kNoText},
     .unit = ChordUnit(&SeventhChordPoints)},
};

// Indexed like kChordScreens. The button orders and the toolkit's quit pointer point into these
// records, so they have to stay at their address after creation; static storage sees to that.
ChordLessonCells ChordLessons[kChordScreenCount];

// --- small helpers ----------------------------------------------------------------

namespace {

// These four limits hold on all six screens, while the limits of the root note, hear buttons and
// choices helps come from the row. They go to EarApplyHelpCap, which reports whether the help's
// first use lowered the points.
constexpr int32_t kSpatialCap = 16;
constexpr int32_t kArpeggiatedCap = 10;
constexpr int32_t kSetRootCCap = 8;
constexpr int32_t kOnStaffCap = 1;

const ChordScreenRow& RowOf(int32_t s) { return kChordScreens[s]; }
ChordLessonCells& CellsOf(int32_t s) { return ChordLessons[s]; }

bool IsSeventh(const ChordScreenRow& row) { return row.notes == 4; }
// The root is built from its own voice, so the count leaves it out: two more notes for a triad,
// three for a seventh chord.
int32_t AddedVoices(const ChordScreenRow& row) { return IsSeventh(row) ? 3 : 2; }
bool HasQuarter(const ChordScreenRow& row) { return row.quarterLeaves > 0; }
bool HasHearInversionList(const ChordScreenRow& row) { return row.hearInversionList.x1 != 0; }
bool HasInversionList(const ChordScreenRow& row) { return row.inversionList.x1 != 0; }

// The help buttons in the order the buttons routine draws them.
template <typename F>
void ForEachHelp(const ChordScreenRow& row, ChordLessonCells& c, F f) {
  f(c.HearButtonsButton);
  f(c.HalfChoicesButton);
  if (HasQuarter(row)) f(c.QuarterChoicesButton);
  f(c.OnStaffButton);
  f(c.SimultaniousButton);
  f(c.ArpeggiatedButton);
  f(c.SetRootCButton);
  f(c.SpatialButton);
  f(c.RootNoteButton);
}

// Visits the records that exist on this screen, skipping lists and the quarter button where the
// row has none. ChordLessonButtonHit uses it to set the buttons back to idle, so a record left out
// here would keep its pressed or hovered look.
template <typename F>
void ForEachRecord(const ChordScreenRow& row, ChordLessonCells& c, F f) {
  f(c.QuitButton);
  f(c.InstrumentList);
  ForEachHelp(row, c, f);
  for (int32_t k = 0; k < row.answerCount; ++k) f(c.AnswerButtons[k]);
  for (int32_t m = 0; m < row.hearCount; ++m) f(c.HearAnswerButtons[m]);
  if (HasInversionList(row)) f(c.InversionList);
  if (HasHearInversionList(row)) f(c.HearInversionList);
  f(c.YourAnswerButton);
  f(c.CorrectAnswerButton);
  f(c.PauseButton);
}

// Progress is stored as a number that belongs to the lesson list, not as a LessonStep. Reading
// goes through StepOf and writing through ProgressValue, so both directions use the same mapping.
LessonStep StepOf(int32_t s) { return EarProgressStep(ProgressList::P1, CellsOf(s).Frame.Progress); }
int32_t ProgressValue(LessonStep step) { return EarProgressValue(ProgressList::P1, step); }

// "Play the chord at once": the played voices sound together now.
void PlayChordAtOnce(const ChordLessonCells& c) {
  StopAllVoices();
  const int32_t n = c.ChordNoteCount;
  for (int32_t k = 1; k <= n; ++k) {
    // The loop runs over the played order, but sources and sounding marks belong to live voices,
    // so the voice's Number is used from here on. The count n goes along as the number of voices
    // sounding together.
    const int32_t number = PlayedVoices[k].Number;
    PlayVoice(number, n);
    MarkVoiceSounding(number);
  }
  RecordPlayingSlots(n);
}

void PanLiveVoice(int32_t v, int32_t pan) {
  // Without a sound layer the call does nothing, so the helps can run on a machine where no sound
  // is open.
  VoiceSoundLayer* layer = CurrentVoiceSoundLayer();
  if (layer != nullptr) SetSourcePan(layer->VoiceSource(v), pan, LiveVoices[v].SourcePosition);
}

// The quality and inversion a chord of the screen is built in, with the
// question's own as reference.
void BuildChord(int32_t s, int32_t quality, int32_t inversion, int32_t referenceInversion) {
  // The spatial flag goes into each build, so a chord rebuilt later in the question is built under
  // the same setting as the one the learner last asked for.
  const ChordLessonCells& c = CellsOf(s);
  BuildChordFromRootVoice(c.SpatialUsed != 0, 0, false, AddedVoices(RowOf(s)), referenceInversion, c.RootVoice,
                          quality, inversion);
}

// The given answer's chord: the question's root, the asked half (or halves) replaced.
void BuildGivenChord(int32_t s) {
  // The last argument is the question's own inversion in all four cases. It has a different name
  // by screen because StartChordQuestion stores it in CorrectAnswer where the inversion is asked
  // with buttons and in CorrectInversion where it is asked with a list. An answer must have been
  // given, since the "none" values 0 and 4 would be passed on as they are.
  const ChordLessonCells& c = CellsOf(s);
  switch (RowOf(s).ask) {
    case ChordAsk::Inversion: BuildChord(s, c.GeneratedQuality, c.Frame.GivenAnswer, c.CorrectAnswer); break;
    case ChordAsk::Quality: BuildChord(s, c.Frame.GivenAnswer, c.GeneratedInversion, c.GeneratedInversion); break;
    case ChordAsk::QualityInversion: BuildChord(s, c.GivenQuality, c.Frame.GivenAnswer, c.CorrectAnswer); break;
    case ChordAsk::QualityAndList: BuildChord(s, c.Frame.GivenAnswer, c.GivenInversion, c.CorrectInversion); break;
  }
}

// The question's own chord.
void BuildCorrectChord(int32_t s) {
  const ChordLessonCells& c = CellsOf(s);
  BuildChord(s, c.GeneratedQuality, c.GeneratedInversion, c.GeneratedInversion);
}

void SetVoicesX(int32_t x) {
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].X = x;
}

// On = 0 means paused, and the caption names what the next click will do. RehearStep stops its
// frame count while On is not 1, so the learner can listen for as long as needed.
void PauseRehear(ChordLessonCells& c) {
  c.PauseButton.On = 0;
  c.PauseButton.Caption = "Continue";
  MoveEarFocus(&c.PauseButton);
}

}  // namespace

// The middle of the staff, x 332, gives 0, and 96 pixels to either side give full pan: x 236 gives
// -100 and x 428 gives 100.
int32_t ChordVoicePan(int32_t x) { return Round((x - 332) / 96.0 * 100.0); }

// Picks a C for the new root by tessitura, with the C's 12 apart at 3, 15, 27 and 39. In tessitura
// 2 a root of 30 goes to 27 and a root of 22 goes down to 15. The lowest voice moves by the same
// distance as the root, and whole octaves are added until it reaches the sampled range. An unknown
// tessitura leaves the root where it is.
int32_t SetRootCTarget(int32_t r, int32_t tessitura, int32_t lowestPitch) {
  int32_t target = r;
  switch (tessitura) {
    case 1: target = r >= 15 ? 15 : 3; break;
    case 2: target = r >= 27 ? 27 : 15; break;
    case 3: target = r >= 39 ? 39 : 27; break;
    default: return r;
  }
  // An inverted chord hangs below its root: its lowest voice must keep a sample.
  while (lowestPitch + (target - r) < kLowestSampledPitch) target += 12;
  return target;
}

// --- judging and statistics -----------------------------------------------------

bool ChordAnswerGiven(int32_t s) {
  // Inversions begin at 0, so 4 is the mark for "none yet"; qualities begin at 2, so 0 can serve
  // there. On the combined triad screen the inversion alone is enough, because StoreAnswer writes
  // quality and inversion together. The list screen needs both, since they come from separate
  // controls.
  const ChordLessonCells& c = CellsOf(s);
  switch (RowOf(s).ask) {
    case ChordAsk::Inversion:
    case ChordAsk::QualityInversion: return c.Frame.GivenAnswer != 4;
    case ChordAsk::Quality: return c.Frame.GivenAnswer != 0;
    case ChordAsk::QualityAndList: return c.Frame.GivenAnswer != 0 && c.GivenInversion != 4;
  }
  return false;
}

bool ChordAnswerRight(int32_t s) {
  // The answer has to match the stored one, except that a chord sounding the same in every
  // inversion may be named by another inversion. Quality gets no such allowance: on the combined
  // screens a wrong quality fails before or together with the inversion test.
  const ChordLessonCells& c = CellsOf(s);
  const bool first = c.Frame.GivenAnswer == c.CorrectAnswer;
  switch (RowOf(s).ask) {
    case ChordAsk::Inversion: return first || ChordAnswerNamesTheSound(s);
    case ChordAsk::QualityInversion: return c.GivenQuality == c.CorrectQuality && (first || ChordAnswerNamesTheSound(s));
    case ChordAsk::QualityAndList:
      return first && (c.GivenInversion == c.CorrectInversion || ChordAnswerNamesTheSound(s));
    default: return first;
  }
}

bool ChordAnswerNamesTheSound(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  const ChordLessonCells& c = CellsOf(s);
  // Chords whose inversions can be told apart leave here, and for them just the exact inversion
  // counts as right.
  if (!SoundsAlikeInEveryInversion(c.GeneratedQuality, row.notes)) return false;
  int32_t given = -1;
  switch (row.ask) {
    case ChordAsk::Inversion:
    case ChordAsk::QualityInversion: given = c.Frame.GivenAnswer; break;
    case ChordAsk::QualityAndList: given = c.GivenInversion; break;
    case ChordAsk::Quality: return false;
  }
  // The position screen does not ask for a quality, so the question's own is taken and the
  // comparison below holds by itself. The other screens must have the quality right before a
  // different inversion is let through.
  const int32_t quality = row.ask == ChordAsk::Inversion ? c.GeneratedQuality
                          : row.ask == ChordAsk::QualityInversion ? c.GivenQuality
                                                                  : c.Frame.GivenAnswer;
  // The range test turns away the value 4 for "none", and on triads also a third inversion, which
  // a three-note chord does not have.
  return quality == c.GeneratedQuality && given >= 0 && given < row.notes;
}

namespace {
// The button index standing for an answer (inversion or quality values), -1 for none.
int32_t ButtonFor(int32_t s, int32_t answer, int32_t quality) {
  // The inverse of StoreAnswer. On the combined screen quality 4 with inversion 1 gives (4 - 2) *
  // 3 + 1 = 7, the "Augmented 1st" button. An unanswered quality of 0 gives -2 and an unanswered
  // inversion of 4 lies past the last button, so both end as -1.
  const ChordScreenRow& row = RowOf(s);
  int32_t k = -1;
  switch (row.ask) {
    case ChordAsk::Inversion: k = answer; break;
    case ChordAsk::Quality:
    case ChordAsk::QualityAndList: k = answer - 2; break;
    case ChordAsk::QualityInversion:
      k = answer >= 0 && answer <= 2 && quality >= 2 && quality <= 5 ? (quality - 2) * 3 + answer : -1;
      break;
  }
  return k >= 0 && k < row.answerCount ? k : -1;
}
}  // namespace

int32_t ChordCorrectButton(int32_t s) {
  const ChordLessonCells& c = CellsOf(s);
  return ButtonFor(s, c.CorrectAnswer, c.CorrectQuality);
}

// Gives -1 while no answer is stored, so the result has to be checked before it is used as an
// index.
int32_t ChordGivenButton(int32_t s) {
  const ChordLessonCells& c = CellsOf(s);
  return ButtonFor(s, c.Frame.GivenAnswer, c.GivenQuality);
}

// Turns a pitch into one of twelve classes counted from A = 0, by way of its note name in key 0.
// The search is by text, so a missing name or a spelling outside the table ends in StopProgram,
// with the row's hint telling which screen asked. No value is returned after that call, so it must
// not come back.
int32_t ChordRootClass(int32_t pitch, int32_t hint) {
  struct RootName {
    const char* name;
    int32_t rootClass;
  };
  // Different spellings of one key share a class: Cb counts with B as 2, and B# with C as 3.
  // Double sharps and double flats have no entry.
  static constexpr RootName kRootNameTable[21] = {
      {"A", 0},  {"A#", 1}, {"Bb", 1}, {"B", 2},  {"Cb", 2},  {"B#", 3},  {"C", 3},
      {"C#", 4}, {"Db", 4}, {"D", 5},  {"D#", 6}, {"Eb", 6},  {"E", 7},   {"Fb", 7},
      {"E#", 8}, {"F", 8},  {"F#", 9}, {"Gb", 9}, {"G", 10},  {"G#", 11}, {"Ab", 11}};
  const char* name = SemitoneNameInKey(0, pitch);
  if (name != nullptr)
    for (const RootName& r : kRootNameTable)
      if (std::strcmp(r.name, name) == 0) return r.rootClass;
  StopProgram(hint, kStopChordRootName);
}

void CountChordAnswer(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  const ChordLessonCells& c = CellsOf(s);
  // The root is read as it stands now. After Set Root C has moved RootVoice, the answer is counted
  // under the moved root and not under the one first generated.
  const int32_t root = ChordRootClass(c.RootVoice.Pitch, row.rootNameStopHint);
  const int32_t ca = c.CorrectAnswer, ga = c.Frame.GivenAnswer;
  // The counters take qualities from 0, hence the - 2 below: Major, quality 2, becomes 0. A half
  // that the screen does not ask stays 0 on both the asked and the given side, so it compares as
  // equal.
  int32_t askedQuality = 0, askedInversion = 0, givenQuality = 0, givenInversion = 0;
  switch (row.ask) {
    case ChordAsk::Inversion:
      askedInversion = ca;
      givenInversion = ga;
      break;
    case ChordAsk::Quality:
      askedQuality = ca - 2;
      givenQuality = ga - 2;
      break;
    case ChordAsk::QualityInversion:
      askedQuality = c.CorrectQuality - 2;
      askedInversion = ca;
      givenQuality = c.GivenQuality - 2;
      givenInversion = ga;
      break;
    case ChordAsk::QualityAndList:
      askedQuality = ca - 2;
      askedInversion = c.CorrectInversion;
      givenQuality = ga - 2;
      givenInversion = c.GivenInversion;
      break;
  }
  // An inversion that names the same sound is counted as the one asked.
  if (ChordAnswerNamesTheSound(s)) givenInversion = askedInversion;
  if (IsSeventh(row))
    CountSeventhAnswer(root, askedQuality, askedInversion, givenQuality, givenInversion);
  else
    CountTriadAnswer(root, askedQuality, askedInversion, givenQuality, givenInversion);
}

// --- creation and the question start ---------------------------------------------

void CreateChordLessonButtons(int32_t s) {
  // Works in two passes: first the records are created from the row's rectangles and captions,
  // then the hit-test orders are filled with pointers to them. Progress and lesson phase are set
  // back as well, so the call starts the lesson from its beginning.
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  c.Frame.Progress = 0;
  c.Frame.LessonPhase = 1;
  c.Frame.Frame.hold = false;
  // The toolkit's frame cells get a pointer to the quit button, since the loading page knows those
  // cells but not the chord screen's own record.
  c.Frame.QuitButton = &c.QuitButton;

  auto make = [](ButtonRecord& rec, int32_t kind, ChordRect r, const char* caption, ButtonRecord* previous) {
    CreateButton(0, rec, kind, r.x1, r.x2, r.y1, r.y2, IdleState, 1, caption, previous);
  };
  const int32_t r1 = row.helpRow1Y, r2 = row.helpRow2Y;
  ButtonRecord* quit = &c.QuitButton;
  make(c.QuitButton, PushButton, {810, 859, 28, 46}, "Quit", nullptr);
  make(c.InstrumentList, DropDownButton, {290, 410, row.instrumentY, row.instrumentY + 18}, InstrumentNames[1], quit);
  // One of two places creates the hear list. A screen without an answer list, lesson 18, makes it
  // here; lesson 23 has both lists and makes it after its hear buttons. The two conditions exclude
  // each other, so the record is not created twice.
  if (HasHearInversionList(row) && !HasInversionList(row))
    make(c.HearInversionList, DropDownButton, row.hearInversionList, "RootPosition", quit);
  make(c.SimultaniousButton, PushButton, {135, 250, r1, r1 + 18}, "Simultaneous", quit);
  make(c.SpatialButton, PushButton, {255, 370, r1, r1 + 18}, "Spatial", quit);
  make(c.ArpeggiatedButton, PushButton, {375, 490, r1, r1 + 18}, "Arpeggiated", quit);
  make(c.SetRootCButton, PushButton, {495, 610, r1, r1 + 18}, "Set Root C", quit);
  make(c.HearButtonsButton, PushButton, {135, 250, r2, r2 + 18}, "Hear Buttons", quit);
  make(c.RootNoteButton, PushButton, {255, 370, r2, r2 + 18}, "Root Note", quit);
  make(c.HalfChoicesButton, PushButton, {375, 490, r2, r2 + 18}, row.halfCaption, quit);
  if (HasQuarter(row)) make(c.QuarterChoicesButton, PushButton, {495, 610, r2, r2 + 18}, "1/4 Choices", quit);
  make(c.OnStaffButton, PushButton, row.onStaff, "On Staff", quit);
  for (int32_t k = 0; k < row.answerCount; ++k)
    make(c.AnswerButtons[k], PushButton, row.answers[k].rect, row.answers[k].caption, quit);
  if (HasInversionList(row)) make(c.InversionList, DropDownButton, row.inversionList, "unknown", quit);
  for (int32_t m = 0; m < row.hearCount; ++m)
    make(c.HearAnswerButtons[m], PushButton, row.hears[m].rect, row.hears[m].caption, quit);
  if (HasHearInversionList(row) && HasInversionList(row))
    make(c.HearInversionList, DropDownButton, row.hearInversionList, "RootPosition", quit);
  make(c.YourAnswerButton, PushButton, row.yourAnswer, "Your Answer", quit);
  make(c.CorrectAnswerButton, PushButton, row.correctAnswer, "Correct Answer", quit);
  make(c.PauseButton, PushButton, {810, 900, 53, 71}, "Pause", nullptr);
  TextFont = 2;

  // Hit-test orders (no two records overlap, so the order changes no outcome).
  const ChordCodes& k = row.codes;
  // Counts the entries used in the fixed array of 40. The fullest screen is lesson 23: nine helps,
  // the instrument list, eight answers, the answer list, eight hear buttons, the hear list and
  // Quit make 29.
  std::size_t i = 0;
  // Push buttons carry their code in the release place, with 0 for the press, so they act when the
  // mouse button comes up. Lists are entered by hand below with the two places exchanged, because
  // they open on the press.
  auto add = [&](std::array<ScreenButton, 40>& order, ButtonRecord& rec, int32_t code, const char* click,
                 const char* held) { order[i++] = {&rec, 0, code, click, held}; };
  auto& a = c.AnsweringOrder;
  add(a, c.SimultaniousButton, kChordSimultanious, "Click to hear the chord", "Release Button to hear the chord");
  add(a, c.SpatialButton, kChordSpatial, "Click to hear the notes spatially distributed",
      "Release Button to hear the notes spatially distributed");
  add(a, c.ArpeggiatedButton, kChordArpeggiated, "Click to hear one note after the other",
      "Release Button to hear one note after the other");
  add(a, c.SetRootCButton, kChordSetRootC, "Click to set the root note to C",
      "Release Button to set the root note to C");
  add(a, c.HearButtonsButton, k.hearButtons, row.hearButtonsClick, row.hearButtonsHeld);
  add(a, c.RootNoteButton, k.rootNote, "Click to see the root note", "Release Button to see the root note");
  add(a, c.HalfChoicesButton, k.halfChoices, row.halfClick, row.halfHeld);
  if (HasQuarter(row)) add(a, c.QuarterChoicesButton, k.quarterChoices, row.quarterClick, row.quarterHeld);
  add(a, c.OnStaffButton, k.onStaff, "Click to see the notes on the staff",
      "Release Button to see the notes on the staff");
  a[i++] = {&c.InstrumentList, kChordInstrumentList, 0, "Click for instrument menu", nullptr};
  for (int32_t n = 0; n < row.answerCount; ++n)
    add(a, c.AnswerButtons[n], kChordAnswerBase + n, row.answers[n].click, row.answers[n].held);
  if (HasInversionList(row))
    a[i++] = {&c.InversionList, kChordAnswerList, 0, "Click for Inversion menu", nullptr};
  for (int32_t m = 0; m < row.hearCount; ++m)
    add(a, c.HearAnswerButtons[m], kChordHearBase + m, row.hears[m].click, row.hears[m].held);
  if (HasHearInversionList(row))
    a[i++] = {&c.HearInversionList, row.hearInversionCode, 0, row.hearInversionClickAnswering, nullptr};
  // Quit has to be the last entry added. The rehear order and the quit-only order both copy a[i -
  // 1], and an entry placed after this one would take Quit's place in them.
  add(a, c.QuitButton, kChordQuit, "Click to return to the lessons choice menu",
      "Release Button to return to the lessons choice menu");
  c.AnsweringCount = i;

  // The rehear order leaves out the helps, the answers and the instrument list, so a click on one
  // of those does nothing in that step even though it is still drawn.
  std::size_t j = 0;
  auto& r = c.RehearOrder;
  for (int32_t m = 0; m < row.hearCount; ++m)
    r[j++] = {&c.HearAnswerButtons[m], 0, kChordHearBase + m, row.hears[m].click, row.hears[m].held};
  if (HasHearInversionList(row))
    r[j++] = {&c.HearInversionList, row.hearInversionCode, 0, row.hearInversionClickRehear, nullptr};
  r[j++] = {&c.YourAnswerButton, 0, k.yourAnswer, "Click to hear your answer", "Release Button to hear your answer"};
  r[j++] = {&c.CorrectAnswerButton, 0, k.correctAnswer, "Click to hear the correct answer",
            "Release Button to hear the correct answer"};
  r[j++] = {&c.PauseButton, 0, kChordPause, "Click to pause and rehear the chords",
            "Release Button to pause and rehear the chords"};
  r[j++] = a[i - 1];  // Quit
  c.RehearCount = j;
  c.QuitOrder[0] = a[i - 1];
}

namespace {

void StartChordQuestion(int32_t s) {
  // Generates the chord, stores the right answer, gives the buttons their fresh look, sounds the
  // chord and clears what the last question left. AnsweringStep calls it while QuestionReady is 0.
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  c.ChordNoteCount = row.notes;
  GenerateExerciseChord(true, false, c.ChordNoteCount, c.Frame.PartIndex, c.RootVoice, c.GeneratedQuality,
                        c.GeneratedInversion);
  // CorrectAnswer holds the half that the answer buttons ask for, and the other half, where there
  // is one, goes to CorrectQuality or CorrectInversion. Judging, colouring and rebuilding read
  // these cells, while GeneratedQuality and GeneratedInversion keep the full chord on every
  // screen.
  switch (row.ask) {
    case ChordAsk::Inversion: c.CorrectAnswer = c.GeneratedInversion; break;
    case ChordAsk::Quality: c.CorrectAnswer = c.GeneratedQuality; break;
    case ChordAsk::QualityInversion:
      c.CorrectAnswer = c.GeneratedInversion;
      c.CorrectQuality = c.GeneratedQuality;
      break;
    case ChordAsk::QualityAndList:
      c.CorrectAnswer = c.GeneratedQuality;
      c.CorrectInversion = c.GeneratedInversion;
      break;
  }
  c.InstrumentList.Caption = "Flute";
  // A help's first use is remembered in its button's Kind, and ChoicesHelp tests for ToggleButton.
  // The helps are therefore made fresh, so that each can count as a first use again.
  ForEachHelp(row, c, [](ButtonRecord& b) { EarFreshenHelp(b); });
  // The feedback may have left a given answer yellow or a correct one green, and that colour must
  // not show in the new question.
  for (int32_t k = 0; k < row.answerCount; ++k) c.AnswerButtons[k].Kind = PushButton;
  for (int32_t m = 0; m < row.hearCount; ++m) c.HearAnswerButtons[m].Kind = PushButton;
  c.YourAnswerButton.Kind = PushButton;
  c.CorrectAnswerButton.Kind = PushButton;
  if (HasHearInversionList(row)) {
    c.HearInversionList.Caption = "RootPosition";
    c.HearInversion = 0;
  }
  if (HasInversionList(row)) {
    c.InversionList.Kind = DropDownButton;
    c.InversionList.Caption = "unknown";
    c.GivenInversion = 4;
  }
  c.PauseButton.On = 1;
  c.PauseButton.Caption = "Pause";
  // The whole array is written, so places past this screen's answer count hold 0. On a triad
  // position screen the first three are 1 and the rest are 0.
  for (int32_t k = 0; k < kMaxChordAnswers; ++k) c.AnswerOffered[k] = k < row.answerCount ? 1 : 0;
  CurrentKey = 0;
  SetKeyAccidentals(0);
  // The chord starts here, directly, and then the player is set going. SaveVoicesA has to follow,
  // because the tick in FrameTail works on the saved voices and would otherwise run on those of an
  // earlier sound.
  PlayChordAtOnce(c);
  StartChordPlayback(13, 10);
  SaveVoicesA();
  // The starting answer must be the "none" value that ChordAnswerGiven tests for: 0 where a
  // quality is asked and 4 where an inversion is. The wrong one would read as an answer given at
  // once.
  const bool quality = row.ask == ChordAsk::Quality || row.ask == ChordAsk::QualityAndList;
  EarStartQuestionCells(row.unit, c.Frame, quality ? 0 : 4);
  c.OnStaffShown = 0;
  c.RootNoteShown = 0;
  c.HiddenVoices[0] = c.HiddenVoices[1] = c.HiddenVoices[2] = 0;
  c.GivenQuality = 0;
  c.HearButtonsShown = 0;
  c.SpatialUsed = 0;
  // Marks the chord as sounding until FrameTail finds the player idle. The drawing uses these
  // flags to decide which notes look sounded.
  c.ChordSounding = 1;
  c.GivenChordSounding = 0;
  c.ArpeggioSounding = 0;
}

// --- helps and actions ----------------------------------------------------------

void SoundFlags(ChordLessonCells& c, uint8_t chord, uint8_t arpeggio, uint8_t rootNote) {
  // Sets the three flags together, so one help's state does not linger when the next begins. With
  // both sound flags and OnStaffShown in hand, DrawAnsweringStaff decides what to show.
  // GivenChordSounding is left alone.
  c.ChordSounding = chord;
  c.ArpeggioSounding = arpeggio;
  c.RootNoteShown = rootNote;
}

// The request of a help: the delayed one when its first use lowered the points.
void Request(bool firstUse, bool lowered, int32_t delayed, int32_t delayedWait, int32_t now) {
  if (firstUse && lowered)
    StartChordPlayback(delayed, delayedWait);
  else
    StartChordPlayback(now, 0);
}

// Places the voices at different x positions and turns each x into a pan. The first use may lower
// the points, and then the request waits 20 before it sounds; later uses start with no wait.
void Spatial(int32_t s) {
  ChordLessonCells& c = CellsOf(s);
  bool first = false;
  const bool lowered = EarApplyHelpCap(c.SpatialButton, kSpatialCap, first);
  Request(first, lowered, 13, 20, 11);
  c.SpatialUsed = 1;
  SpreadVoicesSpatially(c.ChordNoteCount);
  for (int32_t v = 1; v <= 4; ++v) PanLiveVoice(v, ChordVoicePan(LiveVoices[v].X));
  // Saved after the spreading, so the voices the player works on have the new positions.
  SaveVoicesA();
  SoundFlags(c, 1, 0, 0);
}

// Takes back the spatial help: the four voices return to x 332 with pan 0, and chords built from
// now on get the flag cleared. There is no call to EarApplyHelpCap, so this button does not lower
// the points.
void Simultanious(int32_t s) {
  ChordLessonCells& c = CellsOf(s);
  SetVoicesX(332);
  for (int32_t v = 1; v <= 4; ++v) PanLiveVoice(v, 0);
  StartChordPlayback(11, 0);
  SaveVoicesA();
  c.SpatialUsed = 0;
  SoundFlags(c, 1, 0, 0);
}

// The arpeggio flag is set in place of the chord flag. While it is set and the notes are shown,
// DrawAnsweringStaff reads the player's state to mark the one note being played.
void Arpeggiated(int32_t s) {
  ChordLessonCells& c = CellsOf(s);
  UpdatePlayedVoiceCount();
  bool first = false;
  const bool lowered = EarApplyHelpCap(c.ArpeggiatedButton, kArpeggiatedCap, first);
  Request(first, lowered, 14, 40, 12);
  SaveVoicesA();
  SoundFlags(c, 0, 1, 0);
}

// The first use moves the chord to a root of C; later uses play it again without moving it. A
// moved root stays for the rest of the question, its feedback and its rehear.
void SetRootC(int32_t s) {
  ChordLessonCells& c = CellsOf(s);
  UpdatePlayedVoiceCount();
  bool first = false;
  const bool lowered = EarApplyHelpCap(c.SetRootCButton, kSetRootCCap, first);
  if (first) {
    const int32_t n = c.ChordNoteCount;
    // The search begins at the root and goes through the chord's voices, because an inversion can
    // put a voice below the root. SetRootCTarget needs the lowest of them.
    int32_t lowest = c.RootVoice.Pitch;
    for (int32_t v = 1; v <= n; ++v) lowest = std::min(lowest, LiveVoices[v].Pitch);
    const int32_t shift = SetRootCTarget(c.RootVoice.Pitch, CurrentTessitura, lowest) - c.RootVoice.Pitch;
    // One shift for all voices keeps the intervals: with a root of 22 and a target of 15 each goes
    // down 7. The staff code is worked out again from the pitch, since drawing places the note by
    // it.
    for (int32_t v = 1; v <= 4; ++v) {
      LiveVoices[v].Pitch += shift;
      LiveVoices[v].StaffCode = SemitoneToStaffCode(LiveVoices[v].Pitch);
    }
    // BuildChord starts from this separate root voice. If it kept the old pitch, the next rebuilt
    // chord would jump back to the old root.
    c.RootVoice.Pitch += shift;
    c.RootVoice.StaffCode = SemitoneToStaffCode(c.RootVoice.Pitch);
    for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = v <= n ? 1 : 0;
    // PlayChordAtOnce takes its voices from PlayedVoices, so they must be brought up to date
    // before the call below.
    for (int32_t v = 1; v <= n; ++v) PlayedVoices[v] = LiveVoices[v];
  }
  PlayChordAtOnce(c);
  Request(first, lowered, 13, 40, 11);
  SaveVoicesA();
  SoundFlags(c, 1, 0, 0);
}

void RootNote(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  UpdatePlayedVoiceCount();
  int32_t R = c.RootVoice.Number;
  // The root's number is used as an index into the tables and into PlayedVoices, so a value
  // outside 1 to 4 falls back to voice 1.
  if (R < 1 || R > 4) R = 1;
  // For each root voice, the three voices to leave out of the drawing: with root 2 they are 1, 3
  // and 4. Row 0 is there so that voice numbers can be used directly.
  static constexpr int32_t kHidden[5][3] = {{0, 0, 0}, {2, 3, 4}, {1, 3, 4}, {2, 1, 4}, {2, 3, 1}};
  static constexpr int32_t kAlone[5] = {0, 6, 8, 9, 10};
  bool first = false;
  const bool lowered = EarApplyHelpCap(c.RootNoteButton, row.caps.rootNote, first);
  const int32_t number = PlayedVoices[R].Number;
  // The root may be inactive, so the first use switches on both the played copy and the live voice
  // it came from before it is sounded.
  if (first) {
    PlayedVoices[R].Active = 1;
    if (number >= 1 && number <= 4) LiveVoices[number].Active = 1;
  }
  StopAllVoices();
  if (first)
    for (int32_t i = 0; i < 3; ++i) c.HiddenVoices[i] = kHidden[R][i];
  PlayVoice(number, 1);
  MarkVoiceSounding(number);
  RecordPlayingSlots(4);
  // The request depends on which voice is the root. A first use that lowered the points asks for R
  // + 1, so root 3 gives 4; otherwise the table gives 9 for the same root. The wait is 40 in both
  // cases.
  StartChordPlayback(first && lowered ? R + 1 : kAlone[R], 40);
  SaveVoicesA();
  SoundFlags(c, 1, 0, 1);
}

void HearButtonsHelp(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  UpdatePlayedVoiceCount();
  bool first = false;
  const bool lowered = EarApplyHelpCap(c.HearButtonsButton, row.caps.hearButtons, first);
  Request(first, lowered, 13, 40, 11);
  // Stays set until the next question starts. It lets the hear buttons and the hear list be drawn
  // and, through AnsweringAllowed, be clicked.
  c.HearButtonsShown = 1;
  SoundFlags(c, 1, 0, 0);
}

// The first use strikes wrong answers until the row's number is left; later uses replay the chord.
// On lesson 18 the half help goes from 12 to 6 and the quarter help to 3. If the quarter help came
// first, the half help finds 3 left, strikes nothing, and still has its cap applied.
void ChoicesHelp(int32_t s, bool half) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  UpdatePlayedVoiceCount();
  ButtonRecord& help = half ? c.HalfChoicesButton : c.QuarterChoicesButton;
  // Read before EarApplyHelpCap is called, because the choices have to be struck on the first use
  // and the button's Kind is what tells a first use from a later one.
  const bool first = help.Kind != ToggleButton;
  bool lowered = false;
  if (first) {
    const int32_t limit = half ? row.halfLeaves : row.quarterLeaves;
    while (CountChordLessonChoices(s) > limit) DropChordLessonWrongChoice(s);
    bool unused = false;
    lowered = EarApplyHelpCap(help, half ? row.caps.halfChoices : row.caps.quarterChoices, unused);
  }
  Request(first, lowered, 13, 40, 11);
  SoundFlags(c, 1, 0, 0);
}

void OnStaff(int32_t s) {
  ChordLessonCells& c = CellsOf(s);
  UpdatePlayedVoiceCount();
  bool first = false;
  const bool lowered = EarApplyHelpCap(c.OnStaffButton, kOnStaffCap, first);
  Request(first, lowered, 13, 40, 11);
  // Kept for the rest of the question, so the staff goes on showing the full chord after the sound
  // has ended.
  c.OnStaffShown = 1;
  SoundFlags(c, 1, 0, 0);
}

// Turns a button index into the stored answer, the opposite way to ButtonFor. On the combined
// screen index 7 gives inversion 7 % 3 = 1 and quality 2 + 7 / 3 = 4.
void StoreAnswer(int32_t s, int32_t k) {
  ChordLessonCells& c = CellsOf(s);
  switch (RowOf(s).ask) {
    case ChordAsk::Inversion: c.Frame.GivenAnswer = k; break;
    case ChordAsk::Quality:
    case ChordAsk::QualityAndList: c.Frame.GivenAnswer = 2 + k; break;
    case ChordAsk::QualityInversion:
      c.Frame.GivenAnswer = k % 3;
      c.GivenQuality = 2 + k / 3;
      break;
  }
}

// Starts from the settings of the instrument list and replaces them if the code belongs to one of
// the inversion lists. The list must exist on the screen as well as match the code, since rows
// without a hear list carry the code 0.
void OpenChordList(int32_t s, int32_t code) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  ButtonRecord* opener = &c.InstrumentList;
  int32_t listId = 1;
  int32_t count = 3;
  const char* const* items = InstrumentNames;
  const char* prompt = "Choose Instrument";
  static constexpr const char* kHearItems[4] = {"RootPosition", "FirstInversion", "SecondInversion",
                                                "ThirdInversion"};
  if (code == kChordAnswerList && HasInversionList(row)) {
    opener = &c.InversionList;
    listId = 2;
    count = 5;
    items = kAnswerInversionItems;
    prompt = "Choose Inversion";
  } else if (code == row.hearInversionCode && HasHearInversionList(row)) {
    opener = &c.HearInversionList;
    // The hear list is number 2 where it is the one inversion list and number 3 where the answer
    // list already has number 2. ApplyChordListChoice works out the opener from the same rule, so
    // the two must be changed together.
    listId = HasInversionList(row) ? 3 : 2;
    // The item texts hold four positions, and a triad takes the first three of them.
    count = IsSeventh(row) ? 4 : 3;
    items = kHearItems;
    prompt = "Choose Inversion";
  }
  OpenDropDownList(listId, *opener, count);
  for (int32_t i = 0; i < count; ++i)
    SetListItem(i, PushButton, opener->X1, opener->X2, opener->Y1, opener->Y2, IdleState, 1, items[i]);
  PromptLine = prompt;
}

// Expects item to be a valid index into ListItems; it is used without a check. A list number that
// fits no list on this screen is ignored.
void ApplyChordListChoice(int32_t s, int32_t listId, int32_t item) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  ButtonRecord* opener = nullptr;
  if (listId == 1) opener = &c.InstrumentList;
  else if (listId == 2 && HasInversionList(row)) opener = &c.InversionList;
  else if ((listId == 2 || listId == 3) && HasHearInversionList(row)) opener = &c.HearInversionList;
  if (opener == nullptr) return;
  opener->Caption = ListItems[item].Caption;
  // The chosen entry gets On = 0 and the others 1, so the loop first sets them all and the line
  // after it takes the chosen one out.
  for (int32_t k = 0; k < ListItemCount && k < kListItemCapacity; ++k) ListItems[k].On = 1;
  ListItems[item].On = 0;
  if (listId == 1) {
    c.ChosenInstrument = item;
    for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Instrument = item;
    // The root voice is stored apart from the live voices, and chords are built from it. It has to
    // change too, or a rebuilt chord would start from the earlier instrument.
    c.RootVoice.Instrument = item;
  } else if (opener == &c.InversionList) {
    // The first item is "unknown", so the inversions are shifted by one: item 1, root position,
    // gives 0, and item 0 gives the "none" value 4.
    c.GivenInversion = item == 0 ? 4 : item - 1;
  } else {
    c.HearInversion = item;
  }
}

// Plays the learner's chord or the question's chord and pauses the rehear step. Exactly one of the
// two sounding flags is set, and by it DrawBothChords knows which of the two columns to mark.
void RehearChord(int32_t s, bool yours) {
  ChordLessonCells& c = CellsOf(s);
  if (yours)
    BuildGivenChord(s);
  else
    BuildCorrectChord(s);
  PlayChordAtOnce(c);
  c.GivenChordSounding = yours ? 1 : 0;
  c.ChordSounding = yours ? 0 : 1;
  StartChordPlayback(11, 0);
  SaveVoicesA();
  PauseRehear(c);
}

void HearChord(int32_t s, int32_t m) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  // The chord built here is for listening alone. The C copy holds the question's voices while it
  // is built and started, and they come back before the next drawing.
  SaveVoicesC();
  switch (row.ask) {
    case ChordAsk::Inversion: BuildChord(s, c.GeneratedQuality, m, c.GeneratedInversion); break;
    case ChordAsk::Quality: BuildChord(s, 2 + m, c.GeneratedInversion, c.GeneratedInversion); break;
    // Serves both screens that ask for quality and inversion: the button gives the quality, and
    // the hear list gives the inversion.
    default: BuildChord(s, 2 + m, c.HearInversion, c.GeneratedInversion); break;
  }
  PlayChordAtOnce(c);
  c.RootNoteShown = c.GivenChordSounding = c.ChordSounding = c.ArpeggioSounding = 0;
  StartChordPlayback(11, 0);
  // Comes after the build and before RestoreVoicesC, so the player keeps the chord being heard
  // while the screen gets the question's voices back.
  SaveVoicesA();
  RestoreVoicesC();
  // A pause makes sense where the lesson moves on by itself. While the learner is still answering,
  // the hear buttons leave the pause button as it is.
  const LessonStep step = StepOf(s);
  if (step == LessonStep::ExerciseFeedback || step == LessonStep::LetUserRehear) PauseRehear(c);
}

// Quit: the sounds stop, the accompaniment is unbound, the statistics step follows.
void ChordQuit(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  StopSource(Sources[1]);
  AwaitAccompaniment();
  // OpenAL does not let a playing source change its buffer, so the source is stopped before the
  // buffer is taken off. Each step is followed by its own error check with its own stop number,
  // because alGetError keeps the first error until it is read.
  alSourceStop(Sources[4]);
  c.Frame.ALError = alGetError();
  if (c.Frame.ALError != AL_NO_ERROR) StopProgram(0, row.unit.stops.quitStop);
  alSourcei(Sources[4], AL_BUFFER, 0);
  c.Frame.ALError = alGetError();
  if (c.Frame.ALError != AL_NO_ERROR) StopProgram(0, row.unit.stops.quitDetach);
  StopEarNarrator(row.unit, c.Frame);
  MoveEarFocus(nullptr);
  SetEarFrame(c.Frame, 0);
  c.Frame.Progress = ProgressValue(LessonStep::Statistics);
}

// Finds the record behind an action code, so that its pressed look can be cleared. The code must
// be positive: the orders hold 0 for an unused press or release, and a search for 0 would find the
// wrong button. Codes found in neither order give a null pointer.
ButtonRecord* ActingButton(int32_t s, int32_t code) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  if (code >= kChordAnswerBase && code < kChordAnswerBase + row.answerCount)
    return &c.AnswerButtons[code - kChordAnswerBase];
  if (code >= kChordHearBase && code < kChordHearBase + row.hearCount) return &c.HearAnswerButtons[code - kChordHearBase];
  for (std::size_t i = 0; i < c.AnsweringCount; ++i) {
    const ScreenButton& b = c.AnsweringOrder[i];
    if (b.leftReleaseCode == code || b.leftPressCode == code) return b.record;
  }
  for (std::size_t i = 0; i < c.RehearCount; ++i)
    if (c.RehearOrder[i].leftReleaseCode == code) return c.RehearOrder[i].record;
  return nullptr;
}

// Templates over the screen index: the toolkit's hooks take no context.
template <int32_t S>
struct Hooks {
  // The mouse and motion entries ask this first, so a click in a step with another progress number
  // has no effect.
  static bool Accepts() {
    const int32_t p = CellsOf(S).Frame.Progress;
    return p == 0 || p == 3 || p == 4 || p == 5 || p == 15;
  }
  // The index counts in AnsweringOrder, so this test may be paired with that order alone. It keeps
  // struck answers and hidden hear buttons from reacting, although their rectangles stay in the
  // order.
  static bool AnsweringAllowed(std::size_t index) {
    const ScreenButton& b = CellsOf(S).AnsweringOrder[index];
    const ChordLessonCells& c = CellsOf(S);
    const int32_t code = b.leftReleaseCode;
    if (code >= kChordAnswerBase && code < kChordAnswerBase + RowOf(S).answerCount)
      return c.AnswerOffered[code - kChordAnswerBase] != 0;
    if (code >= kChordHearBase && code < kChordHearBase + RowOf(S).hearCount) return c.HearButtonsShown != 0;
    if (b.record == &CellsOf(S).HearInversionList) return c.HearButtonsShown != 0;
    return true;
  }
  static int32_t Hit(ButtonRecord& rec) { return ChordLessonButtonHit(S, rec); }
  static void ApplyList(int32_t listId, int32_t item) { ApplyChordListChoice(S, listId, item); }
};

// Plain function pointers for one screen. Since they take no screen index, each screen needs its
// own instance of Hooks with the index built in.
struct HookSet {
  bool (*accepts)();
  bool (*answering)(std::size_t);
  int32_t (*hit)(ButtonRecord&);
  void (*applyList)(int32_t, int32_t);
};

template <int32_t S>
constexpr HookSet MakeHooks() {
  return {Hooks<S>::Accepts, Hooks<S>::AnsweringAllowed, Hooks<S>::Hit,
          Hooks<S>::ApplyList};
}

// One entry per screen, written out because the index is a template argument. A new screen needs a
// new MakeHooks here, or its pointers would be null.
constexpr HookSet kHooks[kChordScreenCount] = {MakeHooks<0>(), MakeHooks<1>(), MakeHooks<2>(),
                                               MakeHooks<3>(), MakeHooks<4>(), MakeHooks<5>()};

// Built anew for each call, since the step decides which buttons react: the answering order, the
// rehear order, or Quit alone. The template holds views of the arrays in ChordLessons and not
// copies, so it stays valid after the return.
ScreenTemplate TemplateFor(int32_t s, LessonStep step) {
  ChordLessonCells& c = CellsOf(s);
  ScreenTemplate t;
  t.cells = &c.Frame.Actions;
  t.acceptsInput = kHooks[s].accepts;
  t.buttonHit = kHooks[s].hit;
  t.applyListChoice = kHooks[s].applyList;
  if (step == LessonStep::GetExerciseAnswer) {
    t.buttons = std::span<const ScreenButton>(c.AnsweringOrder.data(), c.AnsweringCount);
    t.buttonAllowed = kHooks[s].answering;
  } else if (step == LessonStep::LetUserRehear) {
    t.buttons = std::span<const ScreenButton>(c.RehearOrder.data(), c.RehearCount);
    t.buttonAllowed = nullptr;  // every rehear frame shows the hear buttons
  } else {
    t.buttons = c.QuitOrder;
  }
  return t;
}

}  // namespace

int32_t CountChordLessonChoices(int32_t s) {
  return CountEarChoices(CellsOf(s).AnswerOffered, RowOf(s).answerCount);
}

// The correct button is named so that it is spared when a choice is struck.
void DropChordLessonWrongChoice(int32_t s) {
  DropEarWrongChoice(CellsOf(s).AnswerOffered, RowOf(s).answerCount, ChordCorrectButton(s));
}

// Sets the whole screen back to idle and then gives the hit button its own look again, which
// leaves at most one button lit. The look and the code are read before the loop, because the
// button hit is among those reset.
int32_t ChordLessonButtonHit(int32_t s, ButtonRecord& rec) {
  const int32_t kept = rec.VisualState;
  const int32_t code = rec.ActionCode;
  int32_t result = code;
  ForEachRecord(RowOf(s), CellsOf(s), [](ButtonRecord& b) { b.VisualState = IdleState; });
  if (EditingActive && EditField != nullptr) {
    GiveKeyboardFocus(*EditField);
    EditField->VisualState = EditingState;
    // A hit without an action while a field is being edited gives ActionEditing, so the edit goes
    // on; a button with a code still acts.
    if (code == 0) result = ActionEditing;
  } else {
    PromptLine.clear();
  }
  rec.VisualState = kept;
  // A list opens on the press: its code travels in the queued cell alone.
  if (rec.Kind == DropDownButton && code != 0) CellsOf(s).Frame.Actions.QueuedAction = code;
  return result;
}

// Carries out one waiting code. The toolkit's result of 0 or less means that there is nothing for
// the screen to do, and then the pending cell is not touched here.
void HandleChordLessonAction(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  const int32_t code = RunToolkitActions(TemplateFor(s, StepOf(s)));
  if (code <= 0) return;
  const ChordCodes& k = row.codes;
  // Looked up before the action runs, so the button can be set back to idle whichever branch is
  // taken.
  ButtonRecord* acting = ActingButton(s, code);
  if (code == kChordQuit) {
    ChordQuit(s);
  } else if (code == kChordInstrumentList || (code == kChordAnswerList && HasInversionList(row)) ||
             (code == row.hearInversionCode && HasHearInversionList(row))) {
    OpenChordList(s, code);
    if (acting != nullptr) acting->VisualState = IdleState;
    c.Frame.Actions.PendingAction = 0;
    return;  // the prompt stays while the list is open
  } else if (code == kChordSimultanious) {
    Simultanious(s);
  } else if (code == kChordSpatial) {
    Spatial(s);
  } else if (code == kChordArpeggiated) {
    Arpeggiated(s);
  } else if (code == kChordSetRootC) {
    SetRootC(s);
  } else if (code == k.hearButtons) {
    HearButtonsHelp(s);
  } else if (code == k.halfChoices) {
    ChoicesHelp(s, true);
  } else if (k.quarterChoices != 0 && code == k.quarterChoices) {
    ChoicesHelp(s, false);
  } else if (code == k.onStaff) {
    OnStaff(s);
  } else if (code == k.rootNote) {
    RootNote(s);
  } else if (code == k.yourAnswer || code == k.correctAnswer) {
    RehearChord(s, code == k.yourAnswer);
  } else if (code == kChordPause) {
    // The button works as a switch: while paused it lets the count run again and shows "Pause",
    // otherwise it stops the count and shows "Continue".
    const bool paused = c.PauseButton.On == 0;
    c.PauseButton.On = paused ? 1 : 0;
    c.PauseButton.Caption = paused ? "Pause" : "Continue";
  } else if (code >= kChordAnswerBase && code < kChordAnswerBase + row.answerCount) {
    StoreAnswer(s, code - kChordAnswerBase);
  } else if (code >= kChordHearBase && code < kChordHearBase + row.hearCount) {
    HearChord(s, code - kChordHearBase);
  }
  // Every code ends here, one the screen does not know included: a code left
  // pending would be handed back on every tick and the screen would freeze.
  if (acting != nullptr) acting->VisualState = IdleState;
  PromptLine.clear();
  c.Frame.Actions.PendingAction = 0;
}

// --- drawing ------------------------------------------------------------------------

namespace {

// A null text is skipped here, which lets the other drawing routines pass on kNoText entries
// without a test.
void Text(const char* s, int32_t x, int32_t y, float r = 0.0f, float g = 0.0f, float b = 0.0f, float a = 0.4f) {
  if (s != nullptr) DrawEarText(s, x, y, r, g, b, a);
}
void Text(const ChordText& t, float r = 0.0f, float g = 0.0f, float b = 0.0f, float a = 0.4f) {
  Text(t.text, t.x, t.y, r, g, b, a);
}
void Blue(const ChordText& t) { Text(t, 0.0f, 0.0f, 0.8f, 0.4f); }

// Where a score's notes begin, right of the clef and key signature: the
// feedback's title rule starts there. The chord questions are in C.
int32_t NotesStartX() { return CurrentKey == 0 ? 150 : 245; }

void DrawTitle(const std::string& title, int32_t ruleStart) {
  Text(title.c_str(), 300, 702);
  DrawEarLine(ruleStart, 697, 1065, 697, 0.5f, 0.5f, 0.1f, 0.4f);
}

void DrawNavigation(const char* quitLabel, int32_t labelY) {
  SetTextColour(kHeadingGreen, 0.4f);
  DrawEarOutline(615, 1067, 22, 74, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b, 0.4f);
  Text("Navigation:", 620, 81, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b, 0.4f);
  Text(quitLabel, 620, labelY);
  glDisable(GL_TEXTURE_2D);
  DrawEarLine(1, 120, 1065, 120, 1.0f, 0.0f, 1.0f, 0.4f);
}

// The preparation's page: the loading head with the title in the mascot's
// white, the legends and the open list under the hint bar.
void DrawChordLoadingScreen(const EarLessonUnit& unit, EarLessonCells& c) {
  const int32_t frame = c.Frame.value;
  DrawEarLoadingHead(unit, frame, kEarMascotWhite);
  DrawNavigation("Quit Exercise ....... ", 32);
  if (c.QuitButton != nullptr) DrawButton(*c.QuitButton);
  DrawOpenList();
  DrawLessonHintBarOrAlert(1, "Please wait: Initializing");
  // The bar would be 250 wide at frame 29, so at frame 22, the last of the preparation, it stands
  // at about 190.
  DrawEarProgressBar(250.0 * frame / 29.0);
}

void DrawStaffFrame() {
  DrawEarOutline(215, 470, 312, 620, 0.8f, 0.0f, 0.0f, 0.4f);
  Text("left", 175, 590);
  Text("right", 475, 590);
}

void DrawStaff() {
  DrawGrandStaffLines(1, 500, 0);
  DrawClefs();
  DrawKeySignature();
}

void DrawAnswerLabels(int32_t s) { DrawEarAnswerLabels(ChordAnswerRight(s)); }

// Takes a null text without drawing, because InversionName and QualityName give null for a value
// outside their tables.
void LargeText(const char* s, int32_t x, int32_t y) {
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  if (s != nullptr) DrawLargeText(TextFont, s, x, y);
}

// Gives the short names on the combined triad screen and the long ones elsewhere. A value out of
// range, such as 4 for "none", gives null.
const char* InversionName(const ChordScreenRow& row, int32_t inversion) {
  if (row.ask == ChordAsk::QualityInversion)
    return inversion >= 0 && inversion <= 2 ? kInversionNamesShort[inversion] : nullptr;
  return inversion >= 0 && inversion <= 3 ? kInversionNamesLong[inversion] : nullptr;
}

const char* QualityName(int32_t quality) { return quality >= 2 && quality <= 9 ? kQualityNames[quality - 2] : nullptr; }

void DrawCorrectAnswerName(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  const ChordLessonCells& c = CellsOf(s);
  Text(row.correctLabel);
  switch (row.ask) {
    case ChordAsk::Inversion:
      LargeText(InversionName(row, c.CorrectAnswer), row.answerName[0].x, row.answerName[0].y);
      break;
    case ChordAsk::Quality:
      LargeText(QualityName(c.CorrectAnswer), row.answerName[0].x, row.answerName[0].y);
      break;
    case ChordAsk::QualityInversion:
      LargeText(QualityName(c.CorrectQuality), row.answerName[0].x, row.answerName[0].y);
      LargeText(InversionName(row, c.CorrectAnswer), row.answerName[1].x, row.answerName[1].y);
      break;
    case ChordAsk::QualityAndList:
      LargeText(QualityName(c.CorrectAnswer), row.answerName[0].x, row.answerName[0].y);
      LargeText(InversionName(row, c.CorrectInversion), row.answerName[1].x, row.answerName[1].y);
      break;
  }
}

void DrawPoints(int32_t s) {
  DrawChordLessonScorePanel(s);
  DrawPointsToEarn();
}

void DrawQuestionBox(int32_t s, bool feedback) {
  const ChordScreenRow& row = RowOf(s);
  const ChordRect& b = row.questionBox;
  DrawEarOutline(b.x1, b.x2, b.y1, b.y2, 0.0f, 0.0f, 0.8f, 0.4f);
  for (const ChordText& t : feedback ? row.feedbackQuestion : row.question) Blue(t);
}

void DrawHelpTexts(int32_t s) {
  const int32_t x = RowOf(s).helpTextsX;
  Blue({"Get hints by", x, 260});
  Blue({"clicking", x, 240});
  Blue({"the buttons", x, 220});
  Blue({"to the left", x, 200});
}

void DrawHelpLabels(int32_t s) {
  const int32_t* y = RowOf(s).helpLabelsY;
  Blue({"Play:", 90, y[0]});
  Blue({"Show:", 90, y[1]});
  Blue({"Select instrument .....", 90, y[2]});
}

void DrawHearBox(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  DrawEarOutline(85, 730, 130, row.hearBoxTop, 0.0f, 0.0f, 0.8f, 0.4f);
  for (const ChordText& t : row.hearLabels) Blue(t);
}

void DrawInfoPanel(int32_t s) {
  // Static, so there is one set of these for all the screens and it lives on between frames.
  static int32_t rootKey, pattern, inversion, step1, step2, step3, rootPitch, third, fifth, seventh;
  DrawNoteInfoPanel(1, false, 0, 685, 1065, 703, 765, CellsOf(s).ChordNoteCount, 0, rootKey, pattern, inversion,
                    step1, step2, step3, rootPitch, third, fifth, seventh);
}

// A chord in a column of the staff: the live voices move there (or as far
// right as keeps their accidentals inside the red box), are drawn and come
// back to 332.
void DrawVoicesInColumn(int32_t x) {
  SetVoicesX(x);
  SetVoicesX(EarColumnInsideStaffBox(x, 0));
  DrawVoicesOnStaff(false, 0, 0, 0, 0);
  SetVoicesX(332);
}

void MarkAll(bool marked) {
  ClearVoicesSounding();
  if (marked) MarkAllVoicesSounding();
}

// The given chord at 252 and the correct chord at 392 (reveal and rehear).
// The played voices are the correct chord afterwards when copyPlayed is set.
void DrawBothChords(int32_t s, bool copyPlayed) {
  // Both chords go through the same live voices, so each is built, marked and drawn before the
  // next is built. The correct chord comes second and is the one left in the live voices.
  ChordLessonCells& c = CellsOf(s);
  const int32_t n = c.ChordNoteCount;
  // Without copyPlayed the voices are put aside for the length of the drawing, and the last line
  // brings them back.
  if (!copyPlayed) SaveVoicesC();
  BuildGivenChord(s);
  // The staff spells a chord from the played voices: the given chord is
  // spelled on its own root, not as the question's chord left them.
  PackActiveVoices();
  if (c.GivenChordSounding) {
    MarkAll(true);
    DrawChordStepConnectors(n);
  } else {
    MarkAll(false);
  }
  DrawVoicesInColumn(252);
  BuildCorrectChord(s);
  MarkAll(c.ChordSounding != 0);
  // The correct chord needs the same treatment as the given one: its voices are copied to the
  // played ones, so its spelling does not follow the chord drawn at 252.
  for (int32_t k = 1; k <= 4; ++k) PlayedVoices[k] = LiveVoices[k];
  PackActiveVoices();
  DrawVoicesInColumn(392);
  DrawInfoPanel(s);
  // The step connectors are drawn once per frame, here or in the branch above, so they belong to
  // the given chord while it sounds and to the correct chord otherwise.
  if (!c.GivenChordSounding) DrawChordStepConnectors(n);
  // In the rehear the played voices stay as the last sound left them.
  if (!copyPlayed) RestoreVoicesC();
}

void SetButtonKinds(int32_t s, int32_t answerKind, bool includeList) {
  ChordLessonCells& c = CellsOf(s);
  // Yellow stands for the learner's answer and any other kind for the correct one, so the colour
  // also picks the button. With no matching button the index is -1 and nothing is coloured.
  const int32_t k = answerKind == YellowFilledButton ? ChordGivenButton(s) : ChordCorrectButton(s);
  if (k >= 0) c.AnswerButtons[k].Kind = answerKind;
  if (includeList && HasInversionList(RowOf(s))) c.InversionList.Kind = answerKind;
}

void DrawAnsweringStaff(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  const int32_t n = c.ChordNoteCount;
  // Three levels of help, the fullest first: the whole chord if On Staff was used, the root alone
  // while its help is active, or an icon that gives away no note.
  if (c.OnStaffShown) {
    BuildCorrectChord(s);
    if (c.RootNoteShown) {
      if (c.ChordSounding) {
        ClearVoicesSounding();
        MarkVoiceSounding(c.RootVoice.Number);
      }
    } else if (c.ChordSounding) {
      MarkAll(true);
    } else if (c.ArpeggioSounding) {
      ClearVoicesSounding();
      // The player's state tells which note of the arpeggio is heard. States 15 and 16 are the
      // first two notes and 18 is the last, which for a triad is note 3. State 17 marks a third
      // note in seventh chords and nothing in triads.
      const int32_t st = ChordPlaybackState;
      int32_t k = 0;
      if (st == 15) k = 1;
      else if (st == 16) k = 2;
      else if (st == 17) k = IsSeventh(row) ? 3 : 0;
      else if (st == 18) k = n;
      if (k != 0) MarkVoiceSounding(PlayedVoices[k].Number);
    } else {
      ClearVoicesSounding();
    }
    DrawVoicesOnStaff(false, 0, 0, 0, 0);
    DrawChordStepConnectors(n);
  } else if (c.RootNoteShown) {
    BuildCorrectChord(s);
    if (c.ChordSounding) {
      ClearVoicesSounding();
      MarkVoiceSounding(c.RootVoice.Number);
    }
    // The chord is built in full, and the three voices stored by RootNote are left out, so the
    // root stands where it has its place in the chord.
    DrawVoicesOnStaff(false, 0, c.HiddenVoices[0], c.HiddenVoices[1], c.HiddenVoices[2]);
  } else {
    ClearVoicesSounding();
    // The icon needs a sounding voice to show activity. The first played voice stands for the
    // whole chord here, so the number of notes does not show.
    if (c.ChordSounding || c.ArpeggioSounding) MarkVoiceSounding(PlayedVoices[1].Number);
    DrawSoundingIcon(332);
  }
}

void DrawAnsweringScreen(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  BeginScreenFrame();
  DrawTitle(std::string(row.titlePrefix) + ProgressWords(ProgressName), 25);
  DrawStaffFrame();
  DrawStaff();
  DrawAnsweringStaff(s);
  DrawPoints(s);
  DrawQuestionBox(s, false);
  DrawHelpTexts(s);
  DrawHelpLabels(s);
  DrawNavigation("Quit Exercise ....... ", 32);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  if (c.HearButtonsShown) DrawHearBox(s);
  DrawChordLessonQuitButton(s);
  DrawChordLessonButtons(s);
  DrawOpenList();
  DrawLessonHintBarOrAlert(4, row.hint);
}

// The frame number f selects the picture: before 102 the voices stand at 252 unmarked, from 102 to
// 154 the given chord is shown, from 155 to 244 both chords with the answer's name, and from 245
// the closing picture. FeedbackStep starts the two sounds at 115 and 155, so the limits have to
// agree with it.
void DrawFeedbackScreen(int32_t s, int32_t f) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  const int32_t n = c.ChordNoteCount;
  BeginScreenFrame();
  DrawTitle(row.feedbackTitle, NotesStartX() - 5);
  DrawNavigation("Quit Exercise ....... ", 32);
  glDisable(GL_TEXTURE_2D);
  const bool closing = f >= 245;
  const bool reveal = f >= 155 && !closing;
  DrawStaffFrame();
  DrawAnswerLabels(s);
  if (reveal) DrawCorrectAnswerName(s);
  DrawStaff();
  if (f < 102) {
    DrawVoicesInColumn(252);
  } else if (!reveal && !closing) {
    BuildGivenChord(s);
    MarkAll(c.GivenChordSounding != 0);
    DrawVoicesInColumn(252);
    DrawChordStepConnectors(n);
  } else if (reveal || row.ask == ChordAsk::QualityInversion) {
    DrawBothChords(s, reveal);
  } else {
    // The closing picture draws the live voices as they stand, without building a chord. The
    // combined screen took the branch above and keeps both chords in view.
    DrawVoicesOnStaff(false, 0, 0, 0, 0);
  }
  // On the seventh chord position screen the closing frames show the score and leave out the
  // points to earn.
  if (closing && s == kSeventhInversionScreen)
    DrawChordLessonScorePanel(s);
  else
    DrawPoints(s);
  DrawQuestionBox(s, true);
  if (!(reveal || closing) || row.helpTextsAfterReveal) DrawHelpTexts(s);
  DrawHelpLabels(s);
  if (c.HearButtonsShown && (!closing || row.ask == ChordAsk::QualityInversion)) DrawHearBox(s);
  DrawChordLessonButtons(s);
  // The bar starts at 0 on frame 60 and would reach 250 at frame 103; it is last drawn at frame
  // 101, at about 238.
  if (f < 102) DrawEarProgressBar(250.0 * (f - 60) / 43.0);
  glDisable(GL_TEXTURE_2D);
  DrawChordLessonQuitButton(s);
  DrawLessonHintBarOrAlert(3, "See the answer");
}

void DrawRehearScreen(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  BeginScreenFrame();
  DrawTitle("Rehear Chords ", NotesStartX() - 5);
  DrawNavigation("Quit Exercise ... ", 28);
  DrawStaffFrame();
  DrawAnswerLabels(s);
  DrawCorrectAnswerName(s);
  DrawStaff();
  DrawBothChords(s, false);
  DrawPoints(s);
  DrawQuestionBox(s, true);
  DrawHelpLabels(s);
  // The hear box is drawn once per frame, here for the combined triad screen and further down,
  // after the buttons, for the others.
  if (row.ask == ChordAsk::QualityInversion) DrawHearBox(s);
  DrawChordLessonButtons(s);
  Text(row.rehearLabel, 0.1f, 0.1f, 0.1f, 0.4f);
  DrawChordLessonRehearButtons(s);
  if (HasHearInversionList(row)) DrawOpenList();
  // The advice to click Continue is shown while the count is stopped, which is when the pause
  // button bears that caption.
  if (c.PauseButton.On == 0)
    for (const ChordText& t : row.continueLines) Text(t, 0.1f, 0.1f, 0.1f, 0.4f);
  if (row.ask != ChordAsk::QualityInversion) DrawHearBox(s);
  DrawChordLessonQuitButton(s);
  DrawLessonHintBarOrAlert(1, "Rehear chords");
}

// --- the steps ------------------------------------------------------------------------

// The frame tail: sounding flags of an idle player, wobble, the player's
// tick on the voices saved when the sound started, and the frame shown. A
// frame's calls are drawn when it is shown: the tick comes first, so that a
// chord it starts waits for no drawing.
void FrameTail(ChordLessonCells& c, bool answering) {
  // The flags are cleared after the frame has been drawn, so the marks vanish with the next one.
  // The arpeggio and root note flags belong to the answering step, and just that step clears them
  // here.
  if (ChordPlaybackState == 0) {
    c.GivenChordSounding = 0;
    c.ChordSounding = 0;
    if (answering) {
      c.ArpeggioSounding = 0;
      c.RootNoteShown = 0;
    }
  }
  StepWobble(WobbleCounter);
  // The drawing has its own voices, which may be a rebuilt or moved chord. They are put aside for
  // the tick and taken back after it.
  SaveVoicesBRestoreA();
  ChordPlaybackTick();
  RestoreVoicesB();
  EarSwap();
}

void AnsweringStep(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  // Has to come before the action check and the drawing, since both need the new question's chord
  // and buttons.
  if (!c.Frame.QuestionReady) StartChordQuestion(s);
  // A frame with a waiting action carries it out and ends, without drawing, ticking the player or
  // advancing the count. The next frame shows the result.
  if (EarActionWaiting(c.Frame)) {
    HandleChordLessonAction(s);
    return;
  }
  {
    // Chords that sound alike in every inversion are named on the question's root.
    const NamedChordRootScope named(c.RootVoice.Pitch);
    DrawAnsweringScreen(s);
  }
  FrameTail(c, true);
  // Checked before EarAnsweringFrameEnd, so a quality alone cannot close the question. The quality
  // is taken back as well, so the learner chooses an inversion and then clicks the quality again.
  if (row.ask == ChordAsk::QualityAndList && c.Frame.GivenAnswer != 0 && c.GivenInversion == 4) {
    // A quality without an inversion is no answer yet.
    c.Frame.GivenAnswer = 0;
    SetAlertLines("Unknown Inversion is not", "an allowed answer", "Please select an Inversion first");
  } else {
    EarAnsweringFrameEnd(row.unit, c.Frame, ChordAnswerGiven(s));
  }
  AdvanceEarFrame(c.Frame);
}

// Follows a fixed schedule by frame number: colouring the given answer from 60, counting at 103,
// playing the given chord at 115 and the correct one at 155. The tests are for exact frames, so
// these things happen once as long as each frame is passed once. A return at frame 245 from the
// rehear therefore counts and plays nothing again.
void FeedbackStep(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  if (EarActionWaiting(c.Frame)) {
    HandleChordLessonAction(s);
    return;
  }
  const int32_t f = c.Frame.Frame.value;
  const NamedChordRootScope named(c.RootVoice.Pitch);
  const FeedbackMoment moment = EarFeedbackFrameWork(row.unit, c.Frame, ChordAnswerRight(s));
  // The toolkit has already moved to another step, so drawing or advancing here would act on the
  // new step's frame.
  if (moment == FeedbackMoment::Left) return;
  if (f == 60) {
    StopSource(Sources[4]);
    BuildGivenChord(s);
  }
  if (f >= 60 && f <= 62) SetButtonKinds(s, YellowFilledButton, true);
  // Comes before the chords are rebuilt and played for the reveal, at the frame that the unit
  // names as feedbackJump.
  if (f == 103) CountChordAnswer(s);
  if (f == 115) {
    // The given chord is built again here and not taken over from frame 60, so what sounds does
    // not depend on what the frames between have drawn.
    BuildGivenChord(s);
    PlayChordAtOnce(c);
    c.GivenChordSounding = 1;
    c.ChordSounding = 0;
    StartChordPlayback(11, 0);
    SaveVoicesA();
  }
  if (f == 155) {
    StopSource(Sources[1]);
    BuildCorrectChord(s);
    PlayChordAtOnce(c);
    c.GivenChordSounding = 0;
    c.ChordSounding = 1;
    StartChordPlayback(11, 0);
    SaveVoicesA();
  }
  // The correct button turns green. The inversion list shows the learner's own choice, so it turns
  // green with it just when that choice equals the right inversion, and otherwise stays yellow.
  if (f >= 155 && f <= 244) SetButtonKinds(s, GreenFilledButton, c.GivenInversion == c.CorrectInversion);
  if (moment == FeedbackMoment::Scored) {
    c.GivenChordSounding = 0;
    c.ChordSounding = 0;
  }
  DrawFeedbackScreen(s, f);
  FrameTail(c, false);
  AdvanceEarFrame(c.Frame);
}

// Shows both chords for 100 frames, or longer when paused, and then goes to the next question or
// to the closing of the lesson.
void RehearStep(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  // The hear buttons are open to all in this step, whether or not the help was used, and the
  // drawing reads this flag. The next question clears it.
  c.HearButtonsShown = 1;
  if (EarActionWaiting(c.Frame)) {
    HandleChordLessonAction(s);
    return;
  }
  {
    const NamedChordRootScope named(c.RootVoice.Pitch);
    DrawRehearScreen(s);
  }
  FrameTail(c, false);
  if (ChordPlaybackCountdown == 0) ClearVoicesSounding();
  bool movedOn = false;
  if (c.Frame.Frame.value >= 100) {
    movedOn = true;
    if (c.Frame.ExercisesToDo > 0) {
      // A cleared QuestionReady makes AnsweringStep generate a new chord when it next runs.
      c.Frame.QuestionReady = 0;
      c.Frame.LessonPhase = 2;
      NextEarLessonPhase(row.unit, c.Frame);
    } else {
      // With no exercises left, the feedback step is entered at 245, just past the scoring frame,
      // so it shows its closing picture without going through the reveal again.
      SetEarFrame(c.Frame, 245);
      c.Frame.Progress = ProgressValue(LessonStep::ExerciseFeedback);
    }
  }
  // The count stands still while paused; the call that moves on takes the
  // hold of the next step's start.
  if (movedOn || c.PauseButton.On == 1) AdvanceEarFrame(c.Frame);
}

// A lesson entered after a sung one must not take the melody or chord sample
// of that lesson as still sounding.
void ChordPreparationFrame(int32_t frame) {
  if (frame != 0) return;
  SoundingNoteSample = 0;
  SoundingChordSample = 0;
}

// EarStatisticsStep takes a callback. The chord answers were already counted in the feedback, so
// there is nothing to add here.
void ChordStatisticsHook() {}

}  // namespace

// Called once per frame for the screen on view. EarBeginDisplay gives the step, and each step
// routine draws its own frame; in the Finish step nothing is drawn.
void ChordLessonDisplay(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  switch (EarBeginDisplay(row.unit, c.Frame)) {
    case LessonStep::Preparation: {
      ResetVoices(27);
      // The preparation step wants a handler without arguments, so each screen has a named one.
      // The list is indexed by s and must keep the order of kChordScreens.
      void (*handlers[kChordScreenCount])() = {HandleTriadInversionLessonAction, HandleTriadQualityLessonAction,
                                               HandleTriadQualityInversionLessonAction,
                                               HandleSeventhInversionLessonAction, HandleSeventhQualityLessonAction,
                                               HandleSeventhQualityInversionLessonAction};
      EarPreparationStep(row.unit, c.Frame, handlers[s]);
      break;
    }
    case LessonStep::WaitInitialisation:
      EarWaitInitialisationStep(row.unit, c.Frame);
      break;
    case LessonStep::GetExerciseAnswer:
      AnsweringStep(s);
      break;
    case LessonStep::ExerciseFeedback:
      FeedbackStep(s);
      break;
    case LessonStep::LetUserRehear:
      RehearStep(s);
      break;
    case LessonStep::Statistics:
      EarStatisticsStep(row.unit, c.Frame, ChordStatisticsHook);
      break;
    case LessonStep::Finish:
      break;
    default:
      // A progress number that belongs to no step ends with the unit's idle stop, so a wrong value
      // shows itself and does not leave an empty screen.
      EarIdleProgressStop(row.unit);
  }
}

// --- buttons and panels ---------------------------------------------------------------

void DrawChordLessonQuitButton(int32_t s) { DrawButton(CellsOf(s).QuitButton); }

void DrawChordLessonButtons(int32_t s) {
  const ChordScreenRow& row = RowOf(s);
  ChordLessonCells& c = CellsOf(s);
  DrawButton(c.HearButtonsButton);
  DrawButton(c.HalfChoicesButton);
  // On Staff is drawn once in each case: before the quarter button on the combined triad screen
  // and after it on the others.
  if (s == kTriadQualityInversionScreen) DrawButton(c.OnStaffButton);
  if (HasQuarter(row)) DrawButton(c.QuarterChoicesButton);
  if (s != kTriadQualityInversionScreen) DrawButton(c.OnStaffButton);
  DrawButton(c.SimultaniousButton);
  DrawButton(c.ArpeggiatedButton);
  DrawButton(c.SetRootCButton);
  DrawButton(c.SpatialButton);
  DrawButton(c.RootNoteButton);
  DrawButton(c.InstrumentList);
  // A struck choice is left out of the drawing, and AnsweringAllowed refuses its clicks by the
  // same cell.
  for (int32_t k = 0; k < row.answerCount; ++k)
    if (c.AnswerOffered[k]) DrawButton(c.AnswerButtons[k]);
  if (HasInversionList(row)) DrawButton(c.InversionList);
  if (c.HearButtonsShown) {
    for (int32_t m = 0; m < row.hearCount; ++m) DrawButton(c.HearAnswerButtons[m]);
    if (HasHearInversionList(row)) DrawButton(c.HearInversionList);
  }
}

void DrawChordLessonRehearButtons(int32_t s) {
  ChordLessonCells& c = CellsOf(s);
  DrawButton(c.YourAnswerButton);
  DrawButton(c.CorrectAnswerButton);
  DrawButton(c.PauseButton);
}

// The two panels above the question box; the texts take the panels' colour.
void DrawChordLessonScorePanel(int32_t s) {
  // The three triad screens point to one cell and the three seventh chord screens to another, so
  // points earned in one lesson show in the others of its group.
  const int32_t points = *RowOf(s).unit.pointsCell;
  DrawEarOutline(920, 1065, 628, 683, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b, 0.4f);
  DrawBitmapText(TextFont, "Total Points", 930, 668);
  DrawLargeText(TextFont, std::to_string(points), 990, 638);
  DrawEarOutline(755, 905, 628, 683, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b, 0.4f);
  DrawBitmapText(TextFont, "Exercises To Do", 765, 668);
  DrawLargeText(TextFont, std::to_string(CellsOf(s).Frame.ExercisesToDo), 825, 638);
}

// --- input --------------------------------------------------------------------------------

void ChordLessonKeyboard(int32_t s, unsigned char key) {
  EarLessonKeyboard(RowOf(s).unit, CellsOf(s).Frame, key, TemplateFor(s, StepOf(s)));
}

void ChordLessonMouse(int32_t s, int button, int state, int x, int y) {
  // Input that arrives in a step without input is dropped before the template is built.
  if (!kHooks[s].accepts()) return;
  // While an alert is shown, the click goes to dismissing it and does not reach a button
  // underneath.
  if (EarDismissAlert(RowOf(s).unit, CellsOf(s).Frame, state)) return;
  TemplateMouse(TemplateFor(s, StepOf(s)), button, state, x, y);
}

void ChordLessonMotion(int32_t s, int x, int y) {
  if (!kHooks[s].accepts()) return;
  TemplateMotion(TemplateFor(s, StepOf(s)), x, y);
}

void ChordLessonPassiveMotion(int32_t s, int x, int y) {
  if (!kHooks[s].accepts()) return;
  TemplatePassiveMotion(TemplateFor(s, StepOf(s)), x, y);
}

// Takes the orders from the same template that the mouse uses, so the answer changes with the step
// in the same way.
HitOrders ChordLessonHitOrders(int32_t s) { return SameHitOrders(TemplateFor(s, StepOf(s)).buttons); }
