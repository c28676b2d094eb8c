/*
 * Runs the chords introduction from its loading screen to its release, and moves it from chapter
 * to chapter. RunChordsIntroLessonPreparation takes one loading step per tick, chosen by the frame
 * in L, and RunChordsIntroLessonWaiting then hands over to the first chapter. Later chapters start
 * from a table row that gives the start frame and the Progress value. Clip positions tie the
 * phrase list, the page starts and the loading batches together, so these have to change together.
 * Both ways out to the menu free the resources before Progress returns to 0.
 */
#include <AL/al.h>
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cstring>
#include <string>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "media/accompaniment_load.h"
#include "media/ogg_prefetch.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "media/texture_pack.h"
#include "platform/sound_output.h"
#include "music/voices.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/timer.h"
#include "singing/take_cells.h"
#include "users/users_file.h"

// Index: clock and chapters; clip table; image sets; loading and waiting; release and end.

namespace {
ChordsIntroLessonCells& L = ChordsIntroLesson;

// Indexed by Chapter - 1. Chapter n plays Progress n + 1, so chapter 3 runs as value 4, "Triad
// qualities", from frame 2561. The -1 of chapter 13 marks the way out to the menu. A last value of
// 0 leaves QuizReturnFrame as it was.
constexpr ChordsIntroChapterRow kChapters[13] = {
    {1, 2, 1, false, false, 0},          {2, 3, 0, true, true, 0},   {3, 4, 2561, false, false, 2566},
    {4, 5, 0, true, true, 0},            {5, 6, 5468, false, false, 5506}, {6, 7, 0, true, true, 0},
    {7, 8, 0, true, true, 0},            {8, 9, 12271, false, false, 12316}, {9, 10, 0, true, true, 0},
    {10, 11, 13343, false, false, 0},    {11, 12, 0, true, true, 0}, {12, 13, 18361, true, false, 0},
    {13, -1, 0, true, false, 0},
};

// The position is the Progress value, so an entry cannot be moved without changing the numbers in
// the chapter table. Positions 21 and 22 have no name.
constexpr const char* kProgressNames[24] = {"preparation",
                                            "waitInitialisation",
                                            "Major and minor chords",
                                            "Number of combinations for 2 thirds",
                                            "Triad qualities",
                                            "Triad quality name?",
                                            "Inversions",
                                            "Prepare yourself to identify inversions",
                                            "Which inversion",
                                            "Adding to the triad",
                                            "Number of combinations for 3 thirds",
                                            "Seventh chords",
                                            "Complete the Seventh chord",
                                            "Beyond seventh chords",
                                            "BarCountOff",
                                            "animation1",
                                            "DemoExercisePart1",
                                            "ExercisePart1",
                                            "DemoExercisePart2",
                                            "DemoExercisePart3",
                                            "statistics",
                                            nullptr,
                                            nullptr,
                                            "finish"};

// The answer that a right answer to the quiz before the chapter leaves.
void Preset(int32_t chapter) {
  switch (chapter) {
    // Two stacked thirds, each minor or major, give 2 x 2 = 4 combinations; three thirds give 2 x
    // 2 x 2 = 8, the value for chapter 10.
    case 3: L.CountAnswer = 4; break;
    // The right answer is not fixed here: it is copied from the cell that holds what the quiz
    // asked, as for chapters 8 and 12.
    case 5: L.QualityAnswer = L.QuizQuality; break;
    case 8: L.InversionQuizAnswer = L.InversionQuizPlayed; break;
    case 10: L.SeventhCountAnswer = 8; break;
    case 12: L.MissingNoteAnswer = L.MissingNoteCorrect; break;
    // The other chapters do not follow a quiz and have nothing to fill in.
    default: break;
  }
}

// The first clip of each chapter's page (0: a page that starts without one).
constexpr int32_t kPageFirstClip[14] = {0, 4, 0, 31, 0, 66, 0, 0, 137, 0, 150, 0, 182, 0};
// "Hmmm", the verdicts and the chime, which the quizzes start at any moment.
constexpr int32_t kAnyTimeClips[] = {1, 2, 3, 29, 30};
// Both lists hold positions in ChordsIntroLessonClipPhrases: page 3 starts at 31,
// "TheFourCombinations". A phrase inserted there shifts the later positions, so these lists and
// kBatches must then be renumbered. PreparationStep keeps the address of this plan in L.Clips, so
// it has to outlive the lesson.
const NarratorClipPlan kClipPlan{kPageFirstClip, kAnyTimeClips};

// Progress 0 is the preparation, so the next entry loads afresh. Both callers set the frame to 0
// first; without that the next loading would begin in the middle of its steps.
void LeaveToMenu() {
  DropKeyboardFocus();
  L.Progress = 0;
  ScreenState = ScreenLessonMenu;
}
}  // namespace

// --- clock and chapters -----------------------------------------------------------------

void SetChordsIntroLessonFrame(int32_t frame) { L.Frame.Set(frame); }
void AdvanceChordsIntroLessonFrame() {
  L.Frame.Advance();
  // Before the first chapter the batches of PreparationStep fill the clips, so the look-ahead
  // starts only with ChordsIntroMajorMinor, when the buffers exist.
  if (L.Progress >= ChordsIntroMajorMinor) KeepNarratorClipsAhead(L.Clips);
  TimeFilmByClip(L.Frame.value);
}

std::span<const ChordsIntroChapterRow> ChordsIntroChapterTable() { return kChapters; }

// Null comes back both for a value outside 0..23 and for the two unnamed positions, so a caller
// must test the result before using it as text.
const char* ChordsIntroLessonProgressName(int32_t progress) {
  return progress >= 0 && progress <= 23 ? kProgressNames[progress] : nullptr;
}

// Sets up the chapter held in L.Chapter, which the caller must have chosen before. With preset,
// the quiz before it counts as answered rightly, so a jump into chapter 5 finds QualityAnswer
// filled in.
void StartChordsIntroLessonChapter(bool preset) {
  StopFilmClip();
  StopSource(Sources[6]);
  // Has to stay ahead of the row lookup: Chapter 0 would read kChapters[-1].
  if (L.Chapter < 1 || L.Chapter > 13) StopProgram(L.Chapter, kStopChordsIntroChapter);
  SetNarratorClipPage(L.Clips, L.Chapter);
  const ChordsIntroChapterRow& row = kChapters[L.Chapter - 1];
  if (row.stopsSongSource) StopSource(Sources[4]);
  if (preset) Preset(L.Chapter);
  if (row.clearsPrepared) L.ChapterPrepared = false;
  // Zero keeps the earlier value: chapter 3 stores 2566, and chapter 4, whose row has 0, still
  // finds it.
  if (row.quizReturnFrame != 0) L.QuizReturnFrame = row.quizReturnFrame;
  // Of the rows, just that of chapter 13 gets here. It returns before its -1 could reach
  // L.Progress, where it would be no position in the name list.
  if (row.progress < 0) {
    FreeChordsIntroLessonResources();
    SetChordsIntroLessonFrame(0);
    LeaveToMenu();
    return;
  }
  SetChordsIntroLessonFrame(row.startFrame);
  L.Progress = row.progress;
}

// --- clip table -------------------------------------------------------------------------

const char* const ChordsIntroLessonClipPhrases[kChordsIntroClipCount + 1] = {
    "",
    "Hmmm", "TryAgain", "PleaseTryAgain", "ThisIsACMajorChord", "AsDisplayedOnTheStaff", "AndHereDepictedWith",
    "RememberHowWeCan", "WeTakeTheNoteCAs", "AsTheSecondNote", "ThenForTheThird", "HereWeCanChoose", "AMinorThird",
    "AndAMajorThird", "SinceAddingAMajorThird", "AndAddingAMinorThird", "WeCanChooseEither",
    "IfTheMajorThirdIsTheFirst", "ThenTheChordIsCalled", "ACMajorChordInRoot", "IfWeChooseTheMinor",
    "TheChordIsCalled", "ACMinorChordInRoot", "ByTheWayTheMinorThird", "HoweverItIsTheOvertone",
    "CommonChordsAreBased", "QuestionHowMany", "ForTwoStackedUp", "ClickTheRightButton2", "DingDong", "Good",
    "TheFourCombinations", "MinorAndMinor", "MinorAndMajor", "MajorAndMinor", "MajorAndMajor",
    "AndTheCorrespondingChordNames", "DiminishedTriad", "MinorTriad", "MajorTriad", "AugmentedTriad",
    "HereTheChordNotesDepicted", "MinorThirdsCover", "MajorThirdsCover", "LetUsSeeHowTheyLook", "TheTwoMinorThirds",
    "ADiminishedFifth", "HenceTheNameDiminished", "TheTwoMajorthirds", "AnAugmentedFifth",
    "ThereforeItIsCalledAnAugemented", "ToRepresentADiminishedTriad", "WeHaveToUseTwoFlats", "SimilarlyWeHaveToUse",
    "AnAugmentedTriad", "TheUseOfFlats", "TheyVisualizeTheDiminishing", "InTheNextExerciseYouHave",
    "IdentifyTheChordName", "ThereforeWeWillListen", "ListenToTheCMinorChord", "ListenToTheCMajorChord",
    "ListenToTheCDiminishedChord", "ListenToTheCaugmentedChord", "NowItIsYour", "ClickOnTheChordPlayed",
    "IfThisWasDifficultDo", "nTheExercisesWeWill", "HowToAnalyzeChords", "ByListeningAndThenAmplifying",
    "TheIndividualNotes", "weCanGoThrough", "ImaginingIntervals", "HearingIntervalsIs", "ThanAssigningAbsolute",
    "LetUsGoOnWithInversion", "ToInvertAnIntervalOrAChord", "YouHaveToRaise", "AnOctaveHigher", "ThatIsWeReplace",
    "WhichHasHalfThe", "AndSwingsWithDouble", "ForInvertingIntervals", "MajorIntervals", "Get", "MinorIntervals",
    "AndViceVersa", "AugmentedIntervals", "DiminishedIntervals", "AndPerfectIntervals", "WillStay", "Perfect",
    "AgainPerfect", "AddingTheIntervalNumber", "AndItsInverseIntervalNumber", "AlwaysGivesNine",
    "ForExampleAMajorThird", "ResultsInThreePlus", "AndOfCourseAnInterval", "AlwaysGivesByDef", "ATriadHasThree",
    "ToDemonstrateChordInversion", "TheStartingCombinationWith", "TheRootPosition", "NowLetUsMakeTheFirst",
    "ThisIsACMajorChordInIts", "IfWeInvertThisChordAgain", "WeGetACMajorChord", "IfWeInvertthisChordagain1",
    "WeWouldGetACMajorChord", "HowEverWeGettheSamePattern", "ThatIsTheNotesC", "TheRootPositionAgain",
    "SoWithTriadsThere", "ThisLeavesUsTheFollowing", "CMajorChordInRootPosition", "CMajorChordInFirstInversion",
    "CMajorChordInSecondInversion", "TheInvertedChordsNoLonger", "TheInversionLeads", "WeCanrecognizeThatATrias",
    "ByLookingForAFourth", "IfTheTriadContainsAFourth", "IfTheFourthIsAt", "WeHaveATriadInItsfirst",
    "OtherwiseItIsASecondInversion", "AsAnExampleWeDid", "AllQualitiesOfAtriad", "ThatIsMinorMajor", "CanBeInverted",
    "ThisGivesUsATotal", "EachTriadIsIdentified", "InAllSamples", "TheBlackNote", "ToFindTheRootNote",
    "TwoThirdsAreStacked", "NowGetReadyForTheNextExercise", "ThereAreOtherNames", "WhichDoNotConsistOf",
    "ForExampleSuspended", "WeWillNotGoDeeper", "WhatHappensIf", "OnTopOfAtriad", "InThisSample", "FromTheRootNoteC",
    "TotheAddedNote", "ThereforeTheChordIs", "NowWeHaveThreeThirds", "HowManyCombinationsOf", "PleaseTryAgain2",
    "ListeToThe8", "AsYouCAnSeeTheDistance", "IsAlwaysASeventh", "ThereforeTheNameSeventh", "TheLastEntryIs",
    "SinceItCanBeInterpretedAs", "RememberAnAugmentedSeventh", "NotInTheList", "WeAddAnExtra",
    "HereTheSeventhChordsDepicted", "WithFourNotesWeCan", "ListenToTheInversions", "TheFourthInversion",
    "AsWithTriadsThereExist", "WhichDoNotConsistOf", "ASomeHowSpecialCase", "TheHarmonicSeventhChord",
    "HoweverItCanOnly", "WhichSupportThe", "TheHarmonicSeventhChordConsists", "AMajorthirdAPerfectFifth",
    "TheHarmonicSeventhIntervalHas", "KeepInMindThat", "ThereforeIHavePut", "ForAFundamentalOfC4",
    "NowListenToTheEqual", "AndNowToTheHarmonic", "AndNowOneImmediatly", "ThisDemonstrationWas", "SeeWhatWikipedia",
    "AfterThisExcursion", "InTheNextExercise", "OkayWhatHappensIf", "WeGetOfCourseMuch", "HoweverForNow",
    "RememberAMinorThird", "AndAMajorThirdHas", "JustForTheRecord", "ThereAreNineth", "AddingAThirdToAFifteenth",
    "BringsUsBackTo", "ButTwoOctaves", "BesidesTertianChords", "ThereAreAlsoSecundal", "ThatSIt", "ChordProgression",
    "IsUsedByComposers", "AtFirstGlance", "ButOnlyTheCapital", "TheLowerCase", "TheLasttriadWith",
    "LetUsGoBackToTwo", "SeeWhatUsCan", "HowCanWeDifferentiate", "FirstLocation", "SecondPitch", "ThirdLoudness",
    "FourthInstrument", "FifthPhaseShift", "ToIllustrateTheEffectOfPhaseShift", "IWillTakeTwo",
    "Example1SoundSource", "TheSoundsAddUp", "Example2ThePaseShift", "TheSoundsNeutralise", "AnyPhaseshiftInBetween",
    "Example3ThePaseshift", "TheResultingSoundIs", "PhaseShiftIsNotTheSame", "InComplexSoundWaves",
    "TheChordExplorer", "ToExploreAndExperiment", "AndLetsYouFindOut", "WhatDidWeLearn", "CommonChordsConsist",
    "ChordsWithThreeNotes", "TheStackingOfthethirds", "TheQualtityOfTheChord", "ForExampleMinor", "ChordsWithFour",
    "AreCalledAccording", "BetweenTheLowest", "InRootPosition3", "WithInversions", "WhichDetermineThe",
    "StayTheSame", "ButTheLowsetNote", "OctaveUp", "StartTheChordExplorer",
};

// Searches from position 1, as position 0 is an empty filler that leaves 0 free to mean not found.
// A phrase listed twice, such as WhichDoNotConsistOf, gives the lower position. The comparison is
// exact, so a phrase has to be passed with the spelling of the list, for example
// nTheExercisesWeWill.
int32_t ChordsIntroClipIndex(const char* phrase) {
  for (int32_t k = 1; k <= kChordsIntroClipCount; ++k)
    if (std::strcmp(ChordsIntroLessonClipPhrases[k], phrase) == 0) return k;
  return 0;
}

// --- image sets -------------------------------------------------------------------------

bool LoadChordsIntroLessonImagesStep(NarratedImageSet& set, int32_t step) { return LoadNarratedImageSetStep(set, step); }
void FreeChordsIntroLessonImages10() { FreeNarratedImageSet(L.Images10); }
void FreeChordsIntroLessonImages31() { FreeNarratedImageSet(L.Images31); }

// --- loading and waiting ----------------------------------------------------------------

namespace {
// Four points in a strip draw the top, right and bottom edges; the left side stays open. Texturing
// is off on return, so later drawing that needs it must switch it on.
void DrawNavigationPanel() {
  SetTextColour(kHeadingGreen, 0.4f);
  DrawBitmapText(TextFont, "Navigation:", 620, 77);
  glBegin(GL_LINE_STRIP);
  glVertex3d(615, 70, -6);
  glVertex3d(1103, 70, -6);
  glVertex3d(1103, 22, -6);
  glVertex3d(615, 22, -6);
  glEnd();
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, "Change Topic ........ ", 620, 50);
  DrawBitmapText(TextFont, "Quit Introduction ... ", 620, 28);
  glDisable(GL_TEXTURE_2D);
}

// The clips first to last, both included, that one loading frame takes in.
struct ClipBatch {
  int32_t frame, first, last;
};
// Found by position, frame - 124: frame 126 takes the third row, clips 67 to 95. The ranges join
// without a gap from 1 to 238, so no clip between is left out or taken twice. A new row also needs
// the bounds 124 and 131 changed, both in PreparationStep and in RunChordsIntroLessonPreparation.
constexpr ClipBatch kBatches[8] = {{124, 1, 25},    {125, 26, 66},   {126, 67, 95},   {127, 96, 138},
                                   {128, 139, 176}, {129, 177, 208}, {130, 209, 222}, {131, 223, 238}};

// Does the work of one loading frame. Numbers without a branch, such as 2 and 41, just let the
// screen draw once more. The frames run from 0 to 42, then from 68 until Images26 is complete,
// then from 123 to 132.
void PreparationStep(int32_t frame) {
  if (frame == 0) {
    L.Chapter = 1;
    L.Clips.buffersMade = false;
    L.Clips.plan = &kClipPlan;
    L.Clips.anchor = 0;
    SetNarratorClipPage(L.Clips, 1);
    SoundingNoteSample = 0;
    SoundingChordSample = 0;
    TickNumber = 0;
    TickOrigin = SafeGlutGet(GLUT_ELAPSED_TIME);
    SongBlockCounter = 0;
    HelpLine.clear();
    PromptLine.clear();
    SetAlertLines("", "Please wait - loading animation images", "");
    BuildNarratorClipPaths(L.Clips, ChordsIntroLessonClipPhrases);
    // Is handed nothing but L.Clips, so the paths must have been built into it first.
    PrefetchNarratedSounds(L.Clips);
  } else if (frame == 1) {
    // RunChordsIntroLessonPreparation lets frame 1 through only when the song, the sound device
    // and Images14 are ready, so these two calls need not hold up the screen.
    StartLoadingSong(kStopChordsIntroSongStop, kStopChordsIntroSongDetach, kStopChordsIntroSongLoad);
    LoadNarratedImageSetAtOnce(L.Images14);
  } else if (frame == 3) {
    // Images27 is read on every entry, whatever its flag says.
    L.Images27.loaded = false;
    LoadNarratedImageSetStep(L.Images27, 0);
  } else if (frame >= 4 && frame <= 40) {
    // Frames 4 to 40 give steps 1 to 37, following step 0 at frame 3.
    LoadNarratedImageSetStep(L.Images27, frame - 3);  // the last texture also closes the pack
  } else if (frame >= 42 && frame <= 67) {
    // The frames of a set of 24 pictures no chapter draws (Images22): not read.
    SetChordsIntroLessonFrame(68);
  } else if (frame >= 68 && frame <= 122) {
    // True means the set is complete, and the frames left up to 122 are skipped. Step 0 belongs to
    // frame 68, so the jump above must land there and not beyond.
    if (LoadNarratedImageSetStep(L.Images26, frame - 68)) SetChordsIntroLessonFrame(123);
  } else if (frame == 123) {
    SetAlertLines("", "Please wait - loading animation images", "Please wait - loading animation sounds");
    // The buffers have to be there before frame 124, when the first batch is loaded into them.
    MakeNarratorClipBuffers(L.Clips, kChordsIntroClipCount + 2, kStopChordsIntroClipBuffers);
    BuildNarratorClipPaths(L.Clips, ChordsIntroLessonClipPhrases);
  } else if (frame >= 124 && frame <= 131) {
    const ClipBatch& b = kBatches[frame - 124];
    // The stop code grows with the batch, so a failure tells which range of clips it came from.
    LoadNarratorClipBatch(L.Clips, b.first, b.last, kStopChordsIntroFirstBatch + (frame - 124));
  } else if (frame == 132) {
    // The workers stay for the clips the film asks for next.
    TickOrigin = SafeGlutGet(GLUT_ELAPSED_TIME);
    // Clears an error left by an earlier call, so that the test below speaks for alSourceStop
    // alone.
    alGetError();
    alSourceStop(Sources[4]);
    if (alGetError() != AL_NO_ERROR) StopProgram(0, kStopChordsIntroLoadingEnd);
    SetAlertLines("", "", "");
    L.Progress = ChordsIntroWaitInitialisation;
    GiveKeyboardFocus(L.NextPage);
  }
}
}  // namespace

// One tick of the loading screen: look for an action, see whether the step can run without
// waiting, do it, draw and advance. A return after RetryLoadingStepSoon leaves the frame number
// alone, so the same step is tried again.
void RunChordsIntroLessonPreparation() {
  ResetVoices(27);
  if (L.Actions.PendingAction != 0 || L.Actions.QueuedAction != 0) {
    // A code left from before the entry (or a click during the entry's first
    // frame) is dropped: it would stall the screen at frame 0, and a Quit
    // must not release anything before the first step has run.
    if (L.Frame.value == 0) {
      L.Actions.PendingAction = 0;
      L.Actions.QueuedAction = 0;
    } else {
      HandleChordsIntroLessonAction();
      return;
    }
  }
  // Taken once, before PreparationStep may jump: the tick that jumps from 42 to 68 still draws its
  // bar at 42 / 132, about a third.
  const int32_t frame = L.Frame.value;
  // A step that would wait for a worker, or for the first mix of the sound
  // device the screen's first tick woke (the song starts at frame 1), is
  // taken on a later tick.
  if ((frame == 0 && AccompanimentLoadRunning()) ||
      (frame == 1 && !(LoadingSongReady() && !SoundOutputWaking() && NarratedImageSetsReady({&L.Images14}))) ||
      !OpenImageSetStepReady()) {
    RetryLoadingStepSoon();
    return;
  }
  if (frame >= 124 && frame <= 131) {
    const ClipBatch& b = kBatches[frame - 124];
    if (!NarratorClipBatchReady(L.Clips, b.first, b.last)) {
      RetryLoadingStepSoon();
      return;
    }
  }
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Up to frame 122 one mascot picture lasts five frames, so 35 to 39 all show picture 7; from 123
  // on the frame number is passed as it is.
  DrawMascotFrame(frame < 123 ? frame / 5 : frame);
  glColor4f(0, 0, 0, 0.5f);
  DrawBitmapText(TextFont, "Sonoptra ", 130, 680);
  glColor4f(0.5f, 0.5f, 0.1f, 0.4f);
  DrawLine(25, 675, 1105, 675, -11);
  glColor4f(1, 1, 1, 0.5f);
  FillRect(100, 230, 940, 650, -11);
  glColor4f(0, 0, 0, 0.5f);
  DrawBitmapText(TextFont, "The introductory lesson contains a lot of animations. Depending on your computers ", 130,
                 620);
  DrawBitmapText(TextFont, "performance this may take a while to load. Please be patient.", 130, 600);
  DrawBitmapText(TextFont, "loading animation images ...", 130, 560);
  if (frame >= 65) DrawBitmapText(TextFont, "loading animation sounds ...", 130, 540);
  PreparationStep(frame);
  DrawNavigationPanel();
  DrawChordsIntroLessonPageButtons();
  DrawOpenList();
  DrawHintBarMedium(1, "Please wait: Initializing");
  DrawNarratedLoadingBar(frame / 132.0);
  glFlush();
  SafeGlutSwapBuffers();
  AdvanceChordsIntroLessonFrame();
  // Reads Progress after the step, so the tick that ran frame 132 already takes the 0, while the
  // loading ticks before it take -20000.
  TickOrigin = L.Progress == ChordsIntroWaitInitialisation ? 0 : -20000;
}

// Holds until NextTickDelay is at least 20, then zeroes the clocks and track positions so that the
// film starts from a common origin. It does not go through StartChordsIntroLessonChapter: chapter
// 1 and its clip page were chosen at frame 0 of the preparation, and the film begins at frame 0,
// not at the 1 of the table.
void RunChordsIntroLessonWaiting() {
  if (NextTickDelay < 20) return;
  SongTimeMs = 0;
  ScoreViewTime = 0;
  ScoreScrollOrigin = 0;
  NoteTrackIndex = 0;
  ChordTrackIndex = 0;
  CountTrackIndex = 0;
  SongStartTime = 0;
  AccompanimentOffset = 0;
  FixedTickReference = 0;
  SetChordsIntroLessonFrame(0);
  L.Progress = ChordsIntroMajorMinor;
}

// --- release and end --------------------------------------------------------------------

void FreeChordsIntroLessonResources() {
  // A way out during the loading leaves clips and pictures being read.
  FinishOggPrefetch();
  // Has to come before the sets below are freed, since pictures may still be on their way into
  // them.
  FinishPackPrefetch();
  FreeChordsIntroLessonImages10();
  // Every set the lesson loaded goes with it, so that a long course does not
  // keep a hundred full-screen textures it no longer draws.
  for (NarratedImageSet* set : {&L.Images14, &L.Images26, &L.Images28, &L.Images31, &L.Images32})
    FreeNarratedImageSet(*set);
  L.Images27.loaded = true;  // read on every entry; its names are deleted here whatever the flag said
  FreeNarratedImageSet(L.Images27);
  // OpenAL does not delete a buffer that is still attached to a source, so the source is stopped
  // and emptied before buffers are released.
  StopAndDetachSource(Sources[4], kStopChordsIntroRelease, kStopChordsIntroReleaseSong);
  ReleaseNarratorClips(L.Clips, {kStopChordsIntroRelease, kStopChordsIntroReleaseClipSource,
                                 kStopChordsIntroReleaseBuffers});
}

// The way out that also stores the lesson for the user; the chapter 13 row of
// StartChordsIntroLessonChapter leaves without SetUserLesson. The sources are stopped before the
// resources go, and the frame is 0 before LeaveToMenu points Progress at the preparation.
void EndChordsIntroLesson() {
  L.ChapterPrepared = false;
  StopFilmClip();
  StopSource(Sources[4]);
  FreeChordsIntroLessonResources();
  SetChordsIntroLessonFrame(0);
  SetUserLesson(CurrentUserId, 3);
  LeaveToMenu();
}
