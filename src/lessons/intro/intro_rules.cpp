/*
 * Answers the introduction lesson's rule questions from constant tables and small functions that
 * keep no state between calls and touch neither graphics nor sound. The lookup functions take a
 * state, clip or progress number and give an empty plan or an empty string for a number they do
 * not know. A mascot choice runs from pose to body, then from clip timing to a mouth, and ends as
 * either pictures to draw or a stop number for the drawing side to act on. The ratio slider chains
 * in the same way: its height gives a frequency and from that a marker x, while height alone gives
 * the marker y that is tested against the windows.
 */
#include "lessons/intro/intro_rules.h"

#include <array>
#include <cmath>

#include "lessons/narrated/narrated_film.h"

// Index: topic table; set plan; clips; mascot pictures; questions and sliders.

// --- topic table ----------------------------------------------------------------------

const IntroTopicStart kIntroTopics[kIntroTopicCount + 1] = {
    {0, 0, false, false, IntroPresetNone, false},
    {2, 1, false, false, IntroPresetNone, false},
    {3, 0, true, true, IntroPresetNewChord, false},
    {4, 2794, false, false, IntroPresetNoteCount, false},
    {5, 9883, true, true, IntroPresetNone, false},
    {6, 9940, false, false, IntroPresetStringLength, false},
    {7, 0, true, true, IntroPresetNone, false},
    {8, 15407, false, false, IntroPresetRatios, false},
    {9, 0, true, true, IntroPresetNone, false},
    {10, 19888, false, false, IntroPresetFrets, false},
    {11, 0, true, true, IntroPresetNone, false},
    {12, 24287, true, false, IntroPresetBMajor, true},
    {13, 32828, true, true, IntroPresetNone, false},
    {14, 32828, true, false, IntroPresetNone, false},
    {15, 0, true, true, IntroPresetNone, false},
    {16, 36091, true, false, IntroPresetNone, false},
    {0, 0, true, false, IntroPresetNone, false},
};

// --- set plan -------------------------------------------------------------------------

namespace {
// Set 14 is in this list but in none of the release lists below, so once a state has loaded it, it
// stays until this list is used. Set 27, which holds the mascot's speaking mouths, and set 1,
// which state 2 loads, are missing here, so nothing that walks this list frees them.
constexpr int32_t kTopicSets[] = {11, 12, 13, 14, 15, 35, 16, 17, 18, 19, 30, 20, 21, 22, 23, 24, 25, 26};

// The number in a list's name is the state it was made for. State 2 names many sets that later
// states load, so entering it again from further on in the lesson gives them back.
constexpr int32_t kRel2[] = {12, 13, 15, 16, 17, 18, 30, 19, 20, 21, 22, 23, 25, 26};
constexpr int32_t kLoad2[] = {1, 11};
constexpr int32_t kRel3[] = {16, 18, 30, 19, 20, 21, 22, 23, 25, 26};
constexpr int32_t kRel4[] = {18, 30, 19, 20, 21, 22, 23, 25, 26};
constexpr int32_t kLoad4[] = {11, 12, 13, 15, 35, 17};
constexpr int32_t kRel5[] = {11, 12, 13, 15, 18, 30, 19, 20, 21, 26};
constexpr int32_t kLoad5[] = {14, 17};
constexpr int32_t kRel6[] = {11, 12, 15, 20, 21, 22, 23, 25, 26};
constexpr int32_t kLoad6[] = {17, 13, 35, 16, 18, 19};
constexpr int32_t kRel7[] = {11, 12, 13, 15, 35, 16, 21, 26};
constexpr int32_t kLoad7[] = {14, 18, 19, 20};
constexpr int32_t kRel8[] = {11, 12, 13, 15, 35, 16, 17, 22, 23, 25, 26};
// Set 17 is in both lists of state 8, the one state where the two overlap. The release therefore
// has to run before the load; in the other order the set would be gone again as soon as it was
// there.
constexpr int32_t kLoad8[] = {17, 18, 19, 30, 20, 21};
constexpr int32_t kRel9[] = {11, 12, 13, 15, 35, 16, 17, 18, 19, 30, 20, 26};
constexpr int32_t kLoad9[] = {14, 21, 23, 24, 25};
constexpr int32_t kRel10[] = {11, 12, 13, 15, 35, 16, 18, 19, 30, 20, 26};
constexpr int32_t kLoad10[] = {21, 17, 22, 23};
constexpr int32_t kRel11[] = {11, 12, 13, 15, 35, 16, 17, 18, 19, 30, 20, 21, 26};
constexpr int32_t kLoad11[] = {14, 22, 23, 24, 25};
constexpr int32_t kRel13[] = {11, 12, 13, 15, 16, 17, 18, 19, 30, 20, 21, 22, 26};
constexpr int32_t kLoad13[] = {25};
constexpr int32_t kLoad14[] = {14, 23, 24, 25};
constexpr int32_t kRel15[] = {11, 12, 13, 15, 16, 17, 18, 19, 30, 20, 21, 22, 23, 24, 25};
// Set 26 is left out here because state 16 loads it, and state 15 leaves it alone as well, while
// the release lists of states 2 to 14 all name it.
constexpr int32_t kRel16[] = {11, 12, 13, 15, 35, 16, 17, 18, 19, 30, 20, 21, 22, 23, 24, 25};
constexpr int32_t kLoad16[] = {26};
}  // namespace

// The spans view the arrays above, which live as long as the program, so a plan may be kept after
// the call. States 11 and 12 share both lists; 13 and 14 share the release list but load 25 alone
// against 14, 23, 24 and 25; 3 and 15 load nothing. Any other number, such as 0 or 17, gives two
// empty spans, so a caller's loops simply do nothing.
IntroSetPlan IntroSetPlanOf(int32_t progress) {
  switch (progress) {
    case 2: return {kRel2, kLoad2};
    case 3: return {kRel3, {}};
    case 4: return {kRel4, kLoad4};
    case 5: return {kRel5, kLoad5};
    case 6: return {kRel6, kLoad6};
    case 7: return {kRel7, kLoad7};
    case 8: return {kRel8, kLoad8};
    case 9: return {kRel9, kLoad9};
    case 10: return {kRel10, kLoad10};
    case 11: return {kRel11, kLoad11};
    case 12: return {kRel11, kLoad11};
    case 13: return {kRel13, kLoad13};
    case 14: return {kRel13, kLoad14};
    case 15: return {kRel15, {}};
    case 16: return {kRel16, kLoad16};
    default: return {};
  }
}

std::span<const int32_t> IntroTopicSets() { return kTopicSets; }

// --- clips ----------------------------------------------------------------------------

namespace {
// A clip's number is its position here, counted from 1, so inserting or removing an entry
// renumbers all clips after it and shifts what kIntroClipBatches and the timelines mean. The words
// are part of file names: spelling, capitals and underscores have to match the sound files, odd
// ones included. A phrase may occur more than once, as "Hmmm" does at the start and near the end.
// Too few entries would still compile and leave null pointers at the end of the table.
constexpr const char* kPhrases[kIntroClipCount] = {
    "Hmmm", "Hi", "MyName", "SoHereIAmAgain", "ToTeachYou", "AboutChords", "WhatIsAChord", "WikiPediaDefines",
    "InMusicAndMusicTheory", "AChordIsASet", "FromASpecific", "ThatSoundSimultaniously", "ChordsConstructed",
    "AreDescribedAs", "AndConsistOf", "HereIHave", "TheLastSentence", "TheNotesHaveTo", "TheResultingSound",
    "ASpecificKey", "ByUsingAKey", "NatureDoesNot", "InThisWayWhen", "SingThreeDifferent", "Simultaniously",
    "ItCouldBe", "TheChordUsed", "TimeForAShort", "MusicUnderstanding", "ListenCarefulleToThe", "HowManyNotes",
    "ClickTheRightButton1", "DingDong", "Good", "TryAgain", "ToBeAbleToCommunicate", "WeHaveAgreedTo",
    "ChordsGetNames", "ThroughAVocabulary", "ThusOurThreeBirds", "ChordsWithLessEstablished", "MostCommonChords",
    "OurMusicalUnderstanding", "SoLetUsSeeHowOur", "ToIllustrateHowHarmony", "IHaveBroughtASimple",
    "StringsAreUsed", "AStringHas", "TwoFixedPoints", "ATensionHereDepicted", "AMassEvenSo", "TheMassTries",
    "OfCourseTheMass", "AndALengthWhich", "TheNaturalFrequency", "TheSwingingTrough", "SinceTheStringIs",
    "TheStringHasThe", "LetMeDouble", "WeWillNowTear", "WhenWeLetGo", "WeHearADifferent", "TheFrequencyWithWhich",
    "WasDoubleTheTimes", "AStringWithHalf", "IfTheTension", "ThenTheMass", "ThusAStringWith", "IfPulledOnly",
    "StronglySimplified", "NormallyTheOvertone", "ForExampleAGuitarString", "TheTendencyToSwing",
    "IfWeHalfTheHalfString", "ItWillBeDouble", "SymmetricallyPulled", "TimeForAMath", "TheConcertPitch",
    "LetUsSwingOurWhole", "WithAFundamentalOf220Hz", "ThenTheHalfStringWill", "WillSwingWith440Hz",
    "AndTheQuarterString", "willSwingWith880Hz", "ToSwingWith330", "HowLongHasTheString", "ItIsADifferent",
    "TryAnotherRatio", "YesCorrect", "SinceTheFrequencyBehaves", "AStringWithALengthOfOneThird", "InOurCase",
    "IfWeDouble", "Here660", "AndNoThereIs", "ThreeHundertAndThirty", "ItIsNearerTo440", "ALogarithmicScale",
    "TheDistanceBetween220", "IsAnOctaveAndIs", "TheDistanceFrom440", "DontWorryIfYou", "WeNeedTheMath",
    "TheFreedomOfFormAllows", "TheExercisesWill", "DividingTheStringIntoThree", "WhichIsASimpler",
    "SinceOneThirdWill", "AsAnOvertone", "WeAreOnlyInterested", "ThusWeGetTheSecond",
    "ByDividingTheStringIntoAThird", "TheNextSimpleForm", "HoweverSinceOneQuarter", "WeAreNowLooking",
    "SimilarlyWeCanGet", "WhichIsFourFifth", "NowTheNextOvertone", "EvenSoLessComplex", "TheyAreNotAllowed",
    "AnAlreadyExistingForm", "ThisIsBecauseTheBasic", "ShouldBeDistincive", "TheMusiciansDefinedAScale",
    "InAnOctave", "SoFarWeHaveRevealed", "TheFollowingFive", "TheFundamental", "TheOctave", "TwoThirds",
    "ThreeQuarters", "AndFourFifth", "RevealTheRemaining", "AMoreMathematicalExplanation", "ThatIfYouTake",
    "AndTakeTheStrongestOvertone", "ThatIsAgainTwoThirds", "InRelationToTheOriginal",
    "TheNewStringHasALengthOfTwoThirds", "AndWillSwingWith495", "HoweverThisIsOutsideOur", "whichIsEqualToOne",
    "SimilarlyIfWeTake", "OfOurFourFifthString", "WeGetTwoThirdsTimes", "AndIfWeTakeThreeQuarters",
    "WeGetThreeQuartersTime", "TheBeautyOfTaking", "LiesInTheFact", "OnlyTheRatios", "OkayLetUsPlay", "SoundsGood",
    "OrAtLeast", "BecauseTheSoundsAreNatural", "LetUsRelate", "TheGuitar", "OopsTheGuitar", "ButThatIsOK",
    "TheAStringOf", "SoWeHaveToAdjust", "WhichIsTheSameAs", "DidYouNotice", "BesideTheNotes", "HowManyUnusedFrets",
    "NoCountThe", "PleaseCountAgain", "YouProbablyGuessed", "WhatTheMeaning", "ToBetterUnderstandThese",
    "WeWillTurnOur", "SoThatTheLowestFreq", "IfWeNowPut", "OnTheSides", "ItLooksLike", "AlbeitALadder",
    "WholeSteps", "AndHalfSteps", "TheFiveAdditional", "AreHereToMake", "whichConsistsOnly", "Half_Steps",
    "TheRatiosForASample", "ForTheseFiveSupplementary", "FifteenSixteenth", "FiveSixth", "ThirtyTwoFourtyFifth",
    "FiveEighth", "AndFiveNineth", "AsYouCanSee", "TheseRatiosAre", "ThanTheFirstOnes",
    "ConsequentlyTheGetDiscovered", "TheDominantOvertones", "ThatIsTheReason", "ANormalEight",
    "TherforeWeHaveColored", "AScaleWithOnly", "AndConsistsOf13", "ItIsVeryUseful", "ToHaveAScale",
    "InThisWayWwCanTranspose", "SimplyByStarting", "LetMeShowYouWith", "ByTransposing", "ToDemonstrateThis",
    "SoWeCanSeeTheOriginal", "AndTheTransposed", "FirstWePlayAnArpeggiated", "OnTheOriginalLadder",
    "AndMarkTheSteps", "NowWeMoveOurSecondLadder", "SoThatTheLowestStep", "AlignsWithTheNote", "TheNoteBWith",
    "OfCourseWeHaveNow", "FromTheNewFundamental", "BeforeWeDoThat", "ItIsYourTurn", "OnTheMovedUpLadder",
    "WhichAreNecessaryToPlay", "WithTheNewFundamental", "AsYouCanSeeThe", "BetweenTheNotesOf", "Four", "AndThree",
    "ThisIsTheCharacteristic", "TheStartingNoteGives", "TheChordTheName", "InTheOriginalCaseItIs", "AnAMajorChord",
    "AndOnTheShiftedLadderItIs", "ABMajorChord", "ToPlayAMajorChord", "IsPrettySimple", "FromTheStartingNote",
    "FourAndThenThree", "NowLetUsLook", "LetUsLookAt", "TheFrequencyForTheBStep", "ThisIsAlsoTheNew",
    "WeGetTheOtherFrequencies", "OfTheRatioBy", "IfWeNowGoUpTen", "FromTheNoteB", "WeSeeThatTheHighest",
    "OnTheOriginalLad", "ButOnTheMovedUp", "TheNoteSwingsWith222", "NotExaclyTheSame", "ForSomeOtherSteps",
    "ForExampleFor165", "ProbablyYouHaveNoted", "OnTheDrawingAre", "ThisIsNotADrawingError", "OfUsingTheMost",
    "ToDefineTheScale", "WeCouldHaveTakenOther", "whichCouldComeMuch", "AnEqualSizeStepped",
    "HoweverThatWouldDeviate", "NaturalOvertones", "InThisWayTheJustIntonation", "WhichIsBuiltFrom",
    "HasAProblemWith", "ThereforeTheMusiciansStarted", "ToCheatOnThe", "AndInsteadOfTaking", "TheyMadeTheDistance",
    "TheHalfStepsEqual", "TheEqualTemperedScale", "TheRatioOfTheFrequency", "IsAlwaysTheSame",
    "YouGetTheFrequency", "ByMultiplyingTheFequency", "WithTheFactor", "OrToBeExactWith", "SoOurLaddersLook",
    "WithAFundamentalOf110", "WeGetTheFollowingFreq", "EachHalfStepBy", "TheShiftedLadder",
    "WithAFundamentalWhich", "EqualToTheNoteB", "ByMultiplyingWithThe", "WeGetOfCourse", "InThisWayAllFreq",
    "MultiplyingTheTwelveth", "ByItselfGives", "InOurCaseTwo", "ThatMeansThatOnly", "IsARealOvertone",
    "InOurSampleOnThe", "OrTwoTimes123", "AllOtherNotesDiffer", "SinceTheTwelvethRoot", "LetUsCompare",
    "TheEqualTemperedScaleAgainst", "TheDifferenciesInThe", "ForExampleIsTheDifference", "LetUsDoTheTest",
    "InTheFollowingExercise", "AnswerIs", "HoweverTryToHear", "ByUsingThe", "EspeciallyTheDelayTime",
    "AlsoTryToPlayWith", "IfYouDoNotHear", "DoNotWorry", "TheExercisesAfter", "WillStartTheListening",
    "WithAnEasyToHear", "ToHearTheSmall", "OneHundredAndNintySixHz", "YouNeedALotOf", "ByTheWayYouNeed",
    "BuiltInSpeakersInA", "HereComesTheExercise", "ClickTheRightBut", "NopeTryAgain", "Okay", "AsYouCanSeeHearing",
    "GetsEasierIf", "OrIfTheNotesAre", "CouldYouHearTheHauling", "ListenAgain", "ThisKnowledgeGives",
    "TryToKeepApreviousNote", "ThisAlsoDemonstrates", "IfInAnAccompaniment", "ToTheA4Note", "thenYouShouldTune",
    "sinceBeingOutOfTune", "IfOtherSoundsCan", "EvenSoTheSmall", "EspeciallyWithinAContext", "TheMusiciansFavored",
    "overTheNatural", "TheAdvantagesOutweigh", "imagineYouWould", "BeforeYouCould", "HoweverThereAre",
    "besidesOurWestern", "whichStickCloser", "ByTheWayTheGuitar", "SoICheatedWhen", "ForALastRemark",
    "WeWillLokkAtTheDeviations", "ToEasierSeeTheDifferences", "IHavePreparedThemIn", "whichThreeNotes",
    "ClickTheInterval", "theDifferencesForThePerfect", "AreSoCloseThat", "theRealReasonWhy", "becauseTheInversion",
    "LetMeExplain1", "OnThisLadder", "StartingFromOurFundamentalThis", "weCanTakeAnyInterval", "asAnExampleWeTake",
    "andInverseIt", "thatIsWeGet", "goingUpTheFundamental", "thisInverseInterval", "willAlwaysEndUp",
    "onAPurpleNon", "unlessTheStartingInterval", "ofCourseTheUnison", "areAlsoPerfect", "soWhyDidILet",
    "justToShowYou", "hasNothingToDo", "TheSecondAndThirdInterval", "TertianChordsAreBuilt", "WeBuildAChord",
    "AndTheMostDominant", "WeGetThisDominant", "byTakingAStringlength", "weGetAPerfectFifth", "AsTheThirdNote",
    "SinceHavingThe4", "ToCompleteTheChord", "aNoteWhichLies", "inBetweenTheTwo", "sinceThereIs", "thisCouldBe",
    "orAMajorThird", "theNoteWhithAMajor", "liesInOur8Note", "InJustIntonationAMajor", "theFrequencyRatios",
    "fourToFive", "EitherWayTheFifthIs", "aVeryStrongTeam", "theCMajorChord", "movingTheChord",
    "andMakingTheLadder", "allowsUs", "toDepictTheRelationship", "betweenTheLaddersteps", "andTheStaff",
    "EveryBlueStep", "correspondsToEither", "orASpace1", "ourMovedUpCMajor", "soundsLikeThis",
    "toReachAPurpleStep", "weHaveToUse", "sharpsOrFlats", "AtTheTimeWhenTheMusicians", "ManyInstrumentsWereTuned",
    "ThisIsTheReasonWhyTheCMajor", "ThisIsAlsoTheReasonWhyTheOctave", "ToEasyRemember", "AndTheCorresponding",
    "ScalesAreDefinedBy", "aStartingNote", "GoUpAnOctave", "TheNumberOfNotes", "TheBlueSteps", "TheWordOctave",
    "TheSuccessionOftheWhole", "TheSuccessionOrderFor", "Whole", "half", "SoMuchAboutScales", "sinceTheRootsOf",
    "chordsAreEverywhere", "andThusSound", "andThingsWeKnowWe", "rememberAllTheElements", "areBasedOn",
    "the8NoteScale", "fromTheFirstOvertones", "thatIsTheReasonWhy", "TimeForABreak", "letMeSummerize",
    "chordsConsistOf", "chordsWhichFitOur", "ourMusicalSystem", "theFirstOvertoneTheOctave", "oneOctaveIncludes",
    "theWholePitchSpectrum", "thusNoteNames", "tonesOutsideTheOctave", "OrHalvingTheFrequency",
    "TheNotesDerivedFrom", "BuildAScale", "AndTwoHalfSteps", "aChromaticScale", "toEaseTransposition",
    "givenUpInFavor", "AMajorChordConsists", "NextWeWillLearn", "Hmmm", "Allright",
};
}  // namespace

// Clip k sits at index k - 1. Numbers outside 1 to 456, among them the spare buffer names 0 and
// 457, give an empty string, not a null pointer, so the result can be joined into a file name or
// compared without a test.
const char* IntroClipPhrase(int32_t k) { return k >= 1 && k <= kIntroClipCount ? kPhrases[k - 1] : ""; }

// The batches follow each other without gap or overlap from 1 to 456, so that each clip is decoded
// once. Batch b = 2, for example, holds clips 90 to 150, which is 61 clips. When the clip count
// changes, the last batch has to end on the new count.
const IntroClipBatch kIntroClipBatches[9] = {{1, 35},    {36, 89},   {90, 150},  {151, 221}, {222, 318},
                                             {319, 364}, {365, 416}, {417, 454}, {455, 456}};

// --- mascot pictures ------------------------------------------------------------------

namespace {
// In set 27 poses 0 to 4 take five pictures each, the body first and its four mouths after it:
// pose 0 has its body at 2 and mouths at 3 to 6, pose 4 its body at 22 and mouths at 23 to 26.
// Pose 5 is the single picture 31, and poses 6 and 7 are pictures 1 and 2 of set 14. The callers
// have checked the pose range already.
IntroPictureRef BodyOf(int32_t pose) {
  if (pose <= 4) return {27, 2 + 5 * pose};
  if (pose == 5) return {27, 31};
  return {14, pose == 6 ? 1 : 2};
}

// Mouth m (1..4) of a pose; poses 6 and 7 speak with the mouths of pose 1.
IntroPictureRef MouthOf(int32_t pose, int32_t m) {
  // Poses 6 and 7 have no mouths of their own in set 14, so they land on pictures 8 to 11 of set
  // 27, pose 1's. Pose 5 must not come here: its one picture already includes the mouth.
  const int32_t p = pose >= 6 ? 1 : pose;
  return {27, 2 + 5 * p + m};
}

// The picture of a mouth choice, or false for a rest code the pose does not allow.
bool PictureOf(int32_t pose, MouthChoice m, IntroPictureRef& mouth) {
  // A speaking value is a mouth number from 1 and is used as it is, while rest codes 0 to 3 count
  // from 0 and are raised by one. Rest code 3 in pose 0 thus gives mouth 4, picture 6 of set 27.
  if (m.speaking || (m.value >= 0 && m.value <= 3)) {
    mouth = MouthOf(pose, m.speaking ? m.value : m.value + 1);
    return true;
  }
  // Rest code 5 is one mouth picture shared by the poses that come through here, so the pose plays
  // no part in it.
  if (m.value == 5) {
    mouth = {14, 3};
    return true;
  }
  // Code 4 ends here too, since it belongs to pose 5 alone. The mouth argument is left untouched,
  // and the caller has to turn the false into a stop number.
  return false;
}
}  // namespace

// The result carries a stop number instead of ending the program, which keeps this function free
// of side effects. A wrong rest code shows up only on frames where the mouth rests, because while
// the clip speaks the rest code is not used for the picture; pose 5 is the exception and checks it
// on every frame.
IntroMascotChoice ChooseIntroMascot(int32_t pose, int32_t frame, int32_t clipLength, int32_t restMouth) {
  IntroMascotChoice c;
  if (pose < 0 || pose > 7) {
    c.stop = kStopIntroMascotPose;
    return c;
  }
  c.body = BodyOf(pose);
  // Pose 5 is one picture with its mouth painted in, so it goes out as the mouth and the body quad
  // is dropped. Its rest code has to be 4, the code no other pose accepts.
  if (pose == 5) {
    c.drawBody = false;
    c.mouth = c.body;
    if (restMouth != 4) c.stop = 7013;
    return c;
  }
  // The stop number tells which pose had the bad rest code: 7008 to 7012 for poses 0 to 4, 7014
  // for pose 6 and 7015 for pose 7. The 7013 between them is pose 5's, set above.
  if (!PictureOf(pose, MascotMouth(frame, clipLength, restMouth), c.mouth))
    c.stop = pose <= 4 ? 7008 + pose : (pose == 6 ? 7014 : 7015);
  return c;
}

// Poses 6 and 7 are refused here although the one-clip form accepts them. The frame and the clip
// bounds all count from the row's first frame, and the starts are expected in rising order, since
// the gap a frame falls in is found by comparing it with start2 and then start3.
IntroMascotChoice ChooseIntroMascotThreeClips(int32_t pose, int32_t frame, int32_t end1, int32_t rest1,
                                              int32_t start2, int32_t end2, int32_t rest2, int32_t start3,
                                              int32_t end3, int32_t rest3) {
  IntroMascotChoice c;
  if (pose < 0 || pose > 5) {
    c.stop = kStopIntroThreeClipPose;
    return c;
  }
  c.body = BodyOf(pose);
  if (pose == 5) {
    c.drawBody = false;
    c.mouth = c.body;
    // Pose 5 has no moving mouth, so the first rest code stands for the whole row; rest2 and rest3
    // are not looked at.
    if (rest1 != 4) c.stop = 7032;
    return c;
  }
  const MouthChoice m = MascotMouthThreeClips(frame, end1, rest1, start2, end2, rest2, start3, end3, rest3);
  // Which rest a bad code came from: the clip before it.
  const int32_t which = frame < start2 ? 0 : (frame < start3 ? 1 : 2);
  // Three stop numbers are set aside per pose, one for each rest: pose 0 has 7017 to 7019 and pose
  // 4 has 7029 to 7031. A bad second rest in pose 2 gives 7017 + 6 + 1 = 7024. Pose 5's 7032 and
  // the impossible pose's 7033 follow directly, so another pose or rest would need new numbers.
  if (!PictureOf(pose, m, c.mouth)) c.stop = 7017 + 3 * pose + which;
  return c;
}

// --- questions and sliders ------------------------------------------------------------

int32_t DrawIntroNoteCount(int32_t (*randomBelow)(int32_t)) {
  // Takes between one and three numbers from the generator, depending on what comes up, so a fixed
  // random sequence moves on by a varying amount. A 1 after the third draw stands.
  int32_t n = randomBelow(4) + 1;
  if (n == 1) n = randomBelow(4) + 1;
  if (n == 1) n = randomBelow(4) + 1;
  return n;
}

// Frequency goes with the reciprocal of the sounding length 325 - relY, where a length of 312
// gives 220 Hz. Height 0 gives about 211.2 Hz, 13 gives 220, 169 halves the length to 156 and
// gives 440, and the top at 180 gives about 473.4. The divisor stays at 145 or more within the
// slider's range; a height of 325 would make it zero.
double IntroRatioSliderHz(int32_t relY) { return 220.0 * 312.0 / (325.0 - relY); }

int32_t IntroRatioMarkerX(double hz) {
  // The axis is logarithmic with 364 pixels to the octave, so equal ratios are equally far apart:
  // 220 Hz lies at -96, 330 at 117 and 440 at 268. The frequency has to be above zero for the
  // logarithm. Rounding comes before the shift of 96 and uses the current rounding mode, by
  // default halves to even.
  return static_cast<int32_t>(std::nearbyint(364.0 * std::log2(hz / 220.0))) - 96;
}

int32_t IntroRatioWindow(int32_t markerY) {
  // Each window is three pixels high, both ends included: 205 to 207, 295 to 297 and 315 to 317.
  // Through IntroRatioMarkerY these are slider heights 47 to 49, 137 to 139 and 157 to 159. They
  // do not overlap, so the order of the test does not matter.
  constexpr int32_t kLow[3] = {205, 295, 315};
  for (int32_t w = 0; w < 3; ++w)
    if (markerY >= kLow[w] && markerY <= kLow[w] + 2) return w;
  return -1;
}

// Falls evenly by about 6.8 ms per pixel: 0 gives 1500 ms, 110 gives 750 and 220 gives 0. The
// value is not limited here, so relX has to be kept within 0 to 220 by the caller; 230 would give
// about -68 ms.
double IntroGapSliderMs(int32_t relX) { return 1500.0 - 1500.0 * relX / 220.0; }

std::optional<int32_t> ParseIntroReferenceHz(const std::string& text) {
  // Five digits hold every accepted value; a longer run is refused before
  // it is turned into a number, so it cannot overflow.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int32_t v = 0;
  for (char ch : text) {
    // Signs, blanks and decimal points fail this test, so "+440" and "440.0" are refused whole and
    // not read up to the odd character.
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + (ch - '0');
  }
  // The limits themselves are accepted. Leading zeros count towards the five characters but not
  // the value: "00440" gives 440, while "000440" was already refused for its length.
  if (v < 20 || v > 20000) return std::nullopt;
  return v;
}

const char* IntroProgressName(int32_t progress) {
  // Indexed by progress value, so the two empty entries hold places 24 and 25 open and keep
  // "finish" at 26. A caller cannot tell those two from a number out of range, as both give an
  // empty string.
  static constexpr const char* kNames[27] = {"preparation",
                                             "waitInitialisation",
                                             "Welcome",
                                             "GetAnswerNoOfSounds",
                                             "GetAnswerNoOfSoundsFeedBack",
                                             "GetAnswerStringLength",
                                             "GetAnswerStringLengthFeedback",
                                             "RevealNaturalStringLengthRatios",
                                             "RevealNaturalStringLengthRatiosFeedback",
                                             "GetAnswerHowManyFrets",
                                             "GetAnswerHowManyFretsFeedback",
                                             "FindBMajorChord",
                                             "FindBMajorChordFeedback",
                                             "ListeningExerciseIntro",
                                             "ListeningExerciseIntroFeedback",
                                             "smallestDifferenceExercise",
                                             "smallestDifferenceFeedback",
                                             "BarCountOff",
                                             "animation1",
                                             "DemoExercisePart1",
                                             "ExercisePart1",
                                             "DemoExercisePart2",
                                             "DemoExercisePart3",
                                             "statistics",
                                             "",
                                             "",
                                             "finish"};
  return progress >= 0 && progress <= 26 ? kNames[progress] : "";
}
