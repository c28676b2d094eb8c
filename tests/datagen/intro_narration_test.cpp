// The introduction lesson's narrator clips: every entry of the lesson's clip
// table is authored once in the lesson's narration sources, under its exact
// name, and the built data folder holds it. The lesson opens each clip by
// name on a case-sensitive file system and ends the program when one is
// missing, so a misspelt or forgotten line would stop the lesson at loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/helpers.h"

namespace {

// The lesson's clip table in index order (entries 1..456); entry 455 plays
// the file of entry 1 again.
const char* const kClipTable[] = {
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
      "givenUpInFavor", "AMajorChordConsists", "NextWeWillLearn", "Hmmm", "Allright"
};

// Clips of the table that other groups of the data builder make: the chime
// and the short quiz feedback shared with the other narrated lessons.
const std::set<std::string> kSharedClips = {"DingDong", "Good", "TryAgain", "Hmmm"};

// The path starts from the source directory compiled into the test, so the result doesn't depend
// on the folder the test is run from. The trailing slash closes a folder path, which the callers
// iterate or print without adding anything.
std::string NarrationFolder() { return std::string(SONOPTRA_SOURCE_DIR) + "/data/narration/"; }
// This one points into the built data, not the source tree, so what it holds depends on a build
// step having run before the test.
std::string SoundsFolder() { return testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/"; }

// File name -> the sources that author it, over the lesson's sources (intro_*.txt).
std::map<std::string, std::vector<std::string>> AuthoredIntroClips() {
  // The vector gets one element for each authoring line, not for each source. A clip written twice
  // in the same source therefore has that source's name twice and a size of 2, just like a clip
  // written once in each of two sources.
  std::map<std::string, std::vector<std::string>> authored;
  // Only the folder itself is walked, not its subfolders, and the iterator gives the files in no
  // fixed order. The order of the source names in a vector can differ between machines, so a check
  // should use their number and keep the names for messages. The iterator throws if the folder
  // does not exist.
  for (const auto& f : std::filesystem::directory_iterator(NarrationFolder())) {
    const std::string name = f.path().filename().string();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. "intro_a.txt" is read, while "my_intro_a.txt" fails the prefix and "intro_a.txt.bak"
    // fails the extension, which is ".bak".
    if (name.rfind("intro_", 0) != 0 || f.path().extension() != ".txt") continue;
    std::istringstream text(testsupport::ReadFile(f.path().string()));
    std::string line;
    while (std::getline(text, line)) {
      // Each line gets its own stream, so a read that fails on a blank line can't spill over into
      // the next line and take its first word instead.
      std::istringstream fields(line);
      std::string file;
      // The first word of the line is the clip's file name, and the rest is ignored here. The
      // order of the two tests matters: a blank line fails the extraction and is skipped before
      // file[0] is looked at. Extraction also skips leading spaces, so an indented "#" line still
      // counts as a comment.
      if (!(fields >> file) || file[0] == '#') continue;
      // Indexing creates the entry the first time a name is seen, so a key never exists with an
      // empty vector. The last loop of the test below relies on this when it prints sources[0].
      authored[file].push_back(name);
    }
  }
  // The map is empty when no source matches the name pattern or none has an authoring line. The
  // caller has to check for that, since nothing is reported here.
  return authored;
}

// The check runs in both directions: from the table to the sources, so that no clip lacks its
// line, and then from the sources back to the table, so that no line stands for an unknown clip.
// Either direction alone would miss half of a misspelling.
TEST(IntroNarration, EveryTableEntryIsAuthoredOnceUnderItsExactName) {
  // The count guards the table's punctuation as well as its length. If a comma were lost, C++
  // would join the neighbouring literals, "Hi" "MyName" becoming "HiMyName", and the table would
  // compile with 455 entries.
  ASSERT_EQ(std::size(kClipTable), 456u);
  std::set<std::string> table;
  // The set holds complete file names, so "Hi" becomes "PurrloHi.ogg", the form in which the
  // sources write them. Comparison is by exact bytes, and two names that differ only in case stay
  // two entries.
  for (const char* phrase : kClipTable) table.insert(std::string("Purrlo") + phrase + ".ogg");
  // "Hmmm" stands at entries 1 and 455, so 456 entries give 455 names. A further accidental repeat
  // would lower the size to 454 and show up here, even though the length check above still passes.
  EXPECT_EQ(table.size(), 455u);  // one entry repeats another

  const auto authored = AuthoredIntroClips();
  // Stopping here names the folder that was searched. Otherwise the loop would end at its first
  // unshared clip and report one missing line, hiding that nothing was read at all.
  ASSERT_FALSE(authored.empty()) << "no intro_*.txt under " << NarrationFolder();
  for (const char* phrase : kClipTable) {
    const std::string file = std::string("Purrlo") + phrase + ".ogg";
    const auto it = authored.find(file);
    // The shared set holds bare phrases without prefix or extension, so the lookup has to use
    // phrase and not file. With file it would never match, and the four shared clips would be
    // reported as having no line.
    if (kSharedClips.count(phrase)) {
      EXPECT_EQ(it, authored.end()) << file << " is made by another group of the builder";
      // A shared clip is expected to have no entry, so it must leave the loop before the assertion
      // below, which demands one.
      continue;
    }
    // This must be an assertion that ends the test, because the next line dereferences the
    // iterator. As a result one run names only the first clip without a line, and the reverse
    // check further down is not reached until every line exists.
    ASSERT_NE(it, authored.end()) << file << " has no line";
    EXPECT_EQ(it->second.size(), 1u) << file << " is authored more than once";
  }
  // Nothing authored that the lesson never plays: a near miss of a table
  // name (a case slip, a corrected spelling) would leave the real one missing.
  for (const auto& [file, sources] : authored) EXPECT_EQ(table.count(file), 1u) << file << " in " << sources[0];
}

TEST(IntroNarration, TheBuiltDataFolderHoldsEveryClipOfTheTable) {
  // Checked first because iterating over a folder that does not exist throws, and the failure
  // would then lack the build command given here.
  ASSERT_TRUE(std::filesystem::is_directory(SoundsFolder()))
      << "no built data folder; build it with: cmake --build build --target sonoptra_data_folder";
  std::set<std::string> present;
  // Names are collected from the listing and compared as strings, not opened one by one, so a
  // wrong case is noticed even where the file system itself ignores case. Files in subfolders are
  // not collected.
  for (const auto& f : std::filesystem::directory_iterator(SoundsFolder())) present.insert(f.path().filename().string());
  // The shared clips are not skipped here: whichever group makes them, they have to be in the
  // folder. Extra files are accepted, since the listing is not compared back against the table.
  for (const char* phrase : kClipTable) {
    const std::string file = std::string("Purrlo") + phrase + ".ogg";
    // An expectation, not an assertion, lets the loop go on, so a single run lists every clip the
    // folder lacks.
    EXPECT_EQ(present.count(file), 1u) << file;
  }
}

}  // namespace
