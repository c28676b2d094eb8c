// The chords introduction (lesson 2, screen state 9): a narrated film of
// chapters on triads and inversions, told by Purrlo over pictures, ladder
// steps, staff columns and chords, with quizzes between the narrations.
//
// chords_intro_lesson.cpp   cells, buttons, input and actions
// chords_intro_timeline.cpp the film clock, chapter table, loading, clips, release
// chords_intro_pictures.cpp pictures, strings, staff, tables, figures, mascot timelines
// chords_intro_chapters.cpp the chapter frame and chapters 1 to 5
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "lessons/narrated/narrated_film.h"
#include "music/voices.h"
#include "core/screens.h"

enum ChordsIntroLessonProgressValue : int32_t {
  ChordsIntroPreparation = 0,
  ChordsIntroWaitInitialisation = 1,
  ChordsIntroMajorMinor = 2,
  ChordsIntroCountQuiz = 3,
  ChordsIntroTriadQualities = 4,
  ChordsIntroQualityQuiz = 5,
  ChordsIntroInversions = 6,
  ChordsIntroExplore = 7,
  ChordsIntroInversionQuiz = 8,
  ChordsIntroAdding = 9,
  ChordsIntroSeventhCountQuiz = 10,
  ChordsIntroSeventhChords = 11,
  ChordsIntroMissingNoteQuiz = 12,
  ChordsIntroBeyondSeventh = 13,
  ChordsIntroFinish = 23,
};

// Action codes of the screen's own buttons.
enum ChordsIntroLessonAction : int32_t {
  ChordsIntroPreviousPage = 53,
  ChordsIntroNextPage = 54,
  ChordsIntroQuit = 55,
  ChordsIntroCountFirst = 60,          // "1" .. "5": 60 .. 64
  ChordsIntroQualitySimultanious = 108,
  ChordsIntroQualityArpeggiated = 109,
  ChordsIntroQualityMajor = 110,
  ChordsIntroQualityShowOnLadder = 111,
  ChordsIntroQualityAnswerFirst = 112,  // "C minor", "C Major", "C diminished", "C augmented"
  ChordsIntroMatrixFirst = 116,         // 116 + 3 row + column
  ChordsIntroInversionSimultanious = 128,
  ChordsIntroInversionArpeggiated = 129,
  ChordsIntroInversionRootPosition = 130,
  ChordsIntroInversionShowOnLadder = 131,
  ChordsIntroInversionAnswerFirst = 132,  // 132 .. 134
  ChordsIntroSeventhCountFirst = 135,     // "5" .. "9": 135 .. 139
  ChordsIntroNoteAnswerFirst = 140,       // 140 .. 152, "C5" down to "C4"
  ChordsIntroNoteSimultanious = 153,
  ChordsIntroNoteArpeggiated = 154,
  ChordsIntroShowIntervals = 155,
  ChordsIntroShowOnStaff = 156,
  ChordsIntroRootList = 164,
};

struct ChordsIntroLessonCells {
  ScreenCells Actions;  // PendingAction and QueuedAction
  int32_t Progress = 0;
  int32_t Chapter = 1;
  LessonFrameCounter Frame;
  int32_t Instrument = 1;
  int32_t ExploreRootPitch = 27;
  bool ChapterPrepared = false;
  int32_t QuizReturnFrame = 0;
  int32_t WaitWrapFrame = 1000;

  // Quiz answers and helps.
  int32_t CountAnswer = 0;
  int32_t QuizQuality = 0;
  int32_t QualityAnswer = 0;
  bool ReferenceSounding = false;
  bool LadderShown = false;
  int32_t InversionQuizPlayed = 4;  // 4: not chosen yet
  int32_t InversionQuizAnswer = 4;
  bool InversionQuizReferencePlaying = false;
  bool InversionQuizLadderShown = false;
  int32_t SeventhCountAnswer = 0;
  int32_t MissingNoteQuality = 0;  // 0: not chosen yet
  int32_t MissingNoteTone = 1;     // the chord tone left out, 1 root .. 4 seventh
  int32_t MissingNoteCorrect = 0;
  int32_t MissingNoteAnswer = 0;
  bool MissingNoteIntervalsShown = false;
  bool MissingNoteBracketsShown = false;
  VoiceRecord MissingNoteChord[4];

  // The mascot's walk-in place of chapter 1.
  double WalkX = 920;
  double WalkY = 90;

  // Buttons.
  ButtonRecord PreviousPage, NextPage, Quit;
  ButtonRecord Counts[5];           // "1" .. "5"
  ButtonRecord QualityPlay[4];      // "Simultaneous", "Arpeggiated", "Major", "ShowOnLadder"
  ButtonRecord QualityAnswers[4];   // "C minor", "C Major", "C diminished", "C augmented"
  ButtonRecord RootList;            // caption "C4"
  ButtonRecord Matrix[12];          // row r (minor, Major, diminished, augmented), column c
  ButtonRecord InversionPlay[4];    // "Simultaneous", "Arpeggiated", "RootPosition", "ShowOnLadder"
  ButtonRecord InversionAnswers[3]; // "Root Position", "1st Inversion", "2nd Inversion"
  ButtonRecord SeventhCounts[5];    // "5" .. "9"
  ButtonRecord NotePlay[4];         // "Simultaneous", "Arpeggiated", "showIntervals", "NotesOnStaff"
  ButtonRecord NoteAnswers[13];     // "C5" .. "C4"

  // Pictures and narrator clips.
  NarratedImageSet Images10, Images14, Images26, Images27, Images28, Images31, Images32;
  NarratorClips Clips;
};
extern ChordsIntroLessonCells ChordsIntroLesson;

// The screen's routines.
void CreateChordsIntroLessonButtons();
void ChordsIntroLessonUnitInit();
void ChordsIntroLessonKeyboard(unsigned char key, int x, int y);
void ChordsIntroLessonSpecialKey(int key, int x, int y);
void ChordsIntroLessonMouse(int button, int state, int x, int y);
void ChordsIntroLessonMotion(int x, int y);
void ChordsIntroLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders ChordsIntroLessonHitOrders();
int32_t ChordsIntroLessonButtonHit(ButtonRecord& rec);
void HandleChordsIntroLessonAction();
void ChordsIntroLessonDisplay();

// The film clock and the chapter table.
void SetChordsIntroLessonFrame(int32_t frame);
void AdvanceChordsIntroLessonFrame();
void StartChordsIntroLessonChapter(bool preset);
const char* ChordsIntroLessonProgressName(int32_t progress);  // null for the unnamed values

struct ChordsIntroChapterRow {
  int32_t chapter;
  int32_t progress;       // -1: leaves the lesson
  int32_t startFrame;
  bool stopsSongSource;   // Sources[4] besides Sources[1] and [6]
  bool clearsPrepared;
  int32_t quizReturnFrame;  // 0: not set
};
std::span<const ChordsIntroChapterRow> ChordsIntroChapterTable();

// The narrator clip table: entries 1 to 238 (entry 0 unused).
constexpr int32_t kChordsIntroClipCount = 238;
extern const char* const ChordsIntroLessonClipPhrases[kChordsIntroClipCount + 1];
// The index of a phrase in the clip table (its first entry), 0 when absent.
int32_t ChordsIntroClipIndex(const char* phrase);

// The loading, the waiting state and the release.
void RunChordsIntroLessonPreparation();
void RunChordsIntroLessonWaiting();
void FreeChordsIntroLessonResources();
// Lesson end after the last narration: releases and moves the course place on.
void EndChordsIntroLesson();
bool LoadChordsIntroLessonImagesStep(NarratedImageSet& set, int32_t step);
void FreeChordsIntroLessonImages10();
void FreeChordsIntroLessonImages31();

// Drawing pieces (chords_intro_pictures.cpp).
void BindChordsIntroLessonTexture(uint32_t texture);
void DrawChordsIntroLessonPicture(int32_t n);
void DrawChordsIntroLessonSet26Picture(int32_t n);
void DrawChordsIntroLessonSet28Picture(int32_t n);
void DrawChordsIntroLessonHalfPicture(int32_t n);
void DrawChordsIntroLessonSet32Picture(int32_t n);
void DrawChordsIntroLessonStringSegment(int32_t x, int32_t y, bool red, int32_t shape);
void DrawChordsIntroLessonStaff(int32_t x, bool ledger);
void DrawChordsIntroLessonMascot(int32_t pose, int32_t frame, int32_t clipLength, int32_t restMouth);
void DrawChordsIntroLessonSmallPicture(int32_t kind, int32_t x, int32_t y, int32_t height, int32_t width);
void DrawChordSummaryPage(int32_t lines);
void DrawChordsIntroLessonMajorMinorMascot(double x, double y, int32_t frame);
void DrawChordsIntroLessonQualitiesMascot(double x, double y, int32_t frame);
void DrawChordsIntroLessonInversionsMascot(double x, double y, int32_t frame);
void DrawChordsIntroLessonAddingMascot(double x, double y, int32_t frame);
void DrawChordsIntroLessonSeventhMascot(double x, double y, int32_t frame);
void DrawChordsIntroLessonBeyondSeventhMascot(double x, double y, int32_t frame);
void DrawChordsIntroLessonMascotThreeClips(int32_t pose, int32_t frame, int32_t end1, int32_t rest1, int32_t start2,
                                           int32_t end2, int32_t rest2, int32_t start3, int32_t end3, int32_t rest3);
// The timelines of chapters 1, 3, 5, 8, 10 and 12.
const MascotTimeline& ChordsIntroMascotTimeline(int32_t chapter);
void DrawTriadQualityTableReveal(const bool rows[4]);
void DrawTriadQualityTable();
void DrawQualityQuizPage();
void DrawGreenNoteMarker(int32_t dx, int32_t dy);
void DrawRedNoteMarker(int32_t dx, int32_t dy);
void DrawInversionsFigure();
void DrawInversionsFigureMarked();
void DrawInversionBuildStep(int32_t step);
void DrawInversionMatrixFrame();
void DrawStackedThirdsTable();
void DrawSeventhIntervalPanel();
void DrawHarmonicSeventhTextPage();
void DrawHarmonicSeventhTable();
void DrawMajorSeventhInversionsFigure();
void DrawInversionQuizPage();
void DrawIntervalBracket(int32_t first, int32_t middle, int32_t last, int32_t x, int32_t staffCode, int32_t span);
void DrawSeventhChordGraphicTable();
void DrawSeventhChordTable();
void DrawSeventhChordTableReveal(const bool rows[8]);
// Row 1..9 of the seventh-chord tables, in full or thirds only (null where none).
const char* SeventhChordRowText(int32_t row, bool full);
// The rows of the harmonic seventh table, Bb4 down to C4.
extern const char* const kHarmonicSeventhRows[4];
// Group drawers of the buttons.
void DrawChordsIntroLessonPageButtons();
void DrawChordsIntroLessonCountButtons();
void DrawChordsIntroLessonQualityButtons();
void DrawChordsIntroLessonInversionMatrix();
void DrawChordsIntroLessonInversionButtons();
void DrawChordsIntroLessonSeventhCountButtons();
void DrawChordsIntroLessonNoteButtons();

// The chapters (chords_intro_chapters.cpp).
void RunChordsIntroLessonChapter();
void RunChordsIntroExplore();
void RunChordsIntroInversionQuiz();
void RunChordsIntroAdding();
void RunChordsIntroSeventhCountQuiz();
void RunChordsIntroSeventhChords();
void RunChordsIntroMissingNoteQuiz();
void RunChordsIntroBeyondSeventh();

// The explore page's chord name from the steps of a recognised triad (lower,
// upper): the quality words and the position line; false for other steps.
// The augmented chord's position comes from the analysis (inversion 0..2).
bool ExploreChordName(int32_t lowerSteps, int32_t upperSteps, int32_t inversion, const char*& name,
                      const char*& position);
// The explore page's caption of the sounding voices ("E Major Chord",
// "Root Position") and the key that writes them; false when the voices are
// no triad the page names (the key is then the root list's).
bool ExploreChordCaption(std::string& name, const char*& position, int32_t& key);
// The key that spells the explore chords on a root 22..33 (G3 .. F#4).
int32_t ExploreRootKey(int32_t rootPitch);

// A row of the missing-note quiz's draw: the quality, its builder, name line
// and the right note number for each left-out tone (1 root .. 4 seventh).
struct MissingNoteRow {
  int32_t quality;
  void (*build)(int32_t root, int32_t inversion);
  const char* name;
  int32_t answers[4];
};
const MissingNoteRow& MissingNoteRowOfDraw(int32_t draw);  // draw 0..7
const MissingNoteRow* MissingNoteRowOfQuality(int32_t quality);
// The note number a note button (index 0 "C5" .. 12 "C4") answers with, and its pitch.
int32_t ChordsIntroNoteButtonNumber(int32_t index);
int32_t ChordsIntroNoteButtonPitch(int32_t index);

// The sine chords of the harmonic seventh demonstration (Hz, voices 1 to 4).
extern const double kEqualTemperedSeventhHz[4];
extern const double kHarmonicSeventhHz[4];

// The first frame and clip of each scene of chapters 1, 3 and 5, in frame order.
struct ChordsIntroSceneInfo {
  int32_t first;
  const char* clip;
};
std::vector<ChordsIntroSceneInfo> ChordsIntroScenes(int32_t chapter);
// The ladder height of a triad's notes (root, third, fifth) by quality.
void TriadLadderSteps(int32_t quality, int32_t steps[3]);

// Stop numbers.
constexpr int32_t kStopChordsIntroRelease = 18251;
constexpr int32_t kStopChordsIntroReleaseSong = 18252;
constexpr int32_t kStopChordsIntroReleaseClipSource = 18253;
constexpr int32_t kStopChordsIntroReleaseBuffers = 18254;
constexpr int32_t kStopChordsIntroChapter = 18255;
constexpr int32_t kStopChordsIntroQuitStop = 18256;
constexpr int32_t kStopChordsIntroQuitDetach = 18257;
constexpr int32_t kStopChordsIntroUnknownProgress = 18304;
constexpr int32_t kStopChordsIntroSongStop = 18305;
constexpr int32_t kStopChordsIntroSongDetach = 18306;
constexpr int32_t kStopChordsIntroSongLoad = 18307;
constexpr int32_t kStopChordsIntroClipBuffers = 18308;
constexpr int32_t kStopChordsIntroFirstBatch = 18309;  // .. 18316
constexpr int32_t kStopChordsIntroLoadingEnd = 18319;
constexpr int32_t kStopChordsIntroQuizQuality = 18321;
constexpr int32_t kStopChordsIntroNeverEntered = 18324;
constexpr int32_t kStopChordsIntroInversionAnswer = 18323;
constexpr int32_t kStopChordsIntroMissingQuality = 18325;
