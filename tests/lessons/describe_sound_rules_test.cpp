// The describe-the-sound lesson's rules without a window: the answer check
// with its alerts (first failing test, in order), the range check, the sound
// builders, the judging and points per item, and the note-count draw.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "music/lesson_tables.h"
#include "gui/hint_bar.h"
#include "lessons/chords/describe_sound.h"
#include "music/generator.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/util.h"

namespace {
// A reference to the lesson's one shared state object, so what a test writes here is still there
// for the next. Each test therefore sets the cells it depends on before calling a lesson function.
DescribeSoundLessonCells& D = DescribeSound;

// A fresh description: every item none, as at a question start.
void ClearAnswer() {
  // The four answer cells are arrays indexed by kind, so each kind has its own slot and all four
  // must be cleared. The interval slot needs its own none value, since it holds a size in
  // semitones and size 0 is a valid unison.
  D.AnswerKind = SoundNoKind;
  for (int k = 0; k < 4; ++k) {
    D.AnswerNote[k] = kNoPitchClass;
    D.AnswerOctave[k] = kNoOctave;
    D.AnswerQuality[k] = k == SoundInterval ? kNoInterval : kNoQuality;
    D.AnswerInversion[k] = kNoInversion;
  }
}

// Fills only the slot of the given kind and leaves the other three at none, so a function that
// reads the wrong slot finds an empty answer.
void Describe(int kind, int note, int octave, int quality, int inversion) {
  ClearAnswer();
  D.AnswerKind = kind;
  // A kind outside 0 to 3 is stored but has no slot. Returning here keeps the writes below inside
  // the arrays, and the other arguments are then ignored.
  if (kind < 0 || kind > 3) return;
  D.AnswerNote[kind] = note;
  D.AnswerOctave[kind] = octave;
  D.AnswerQuality[kind] = quality;
  D.AnswerInversion[kind] = inversion;
}

struct CheckCase {
  const char* what;
  int kind, note, octave, quality, inversion;
  std::array<const char*, 3> alert;  // all empty: accepted
};

// Triads and seventh chords share this alert, so both kinds of case refer to the same three lines.
const char* const kRange[3] = {"Set the root note so", "that the lowest note does not go below C2",
                               "and the highest note does not exceed C6"};

// Several rows break more than one rule at once to pin the order of the tests. The triad without a
// name also lacks an octave, a quality and an inversion, yet only the name alert may appear.
// Limits are tried from both sides: pitches count semitones with C2 at 3 and C6 at 51, so A5 is
// 48, up 3 gives 51 and passes, up 4 gives 52 and is refused.
TEST(DescribeSoundCheck, RefusesWithTheFirstFailingAlertAndAcceptsPlayableDescriptions) {
  const std::vector<CheckCase> cases = {
      {"no kind", SoundNoKind, 0, 3, 2, 0, {"The number of Notes", "must be at least one!", ""}},
      {"no name before no octave", SoundTriad, kNoPitchClass, kNoOctave, 0, 4, {"The root note", "must have a name", ""}},
      {"no octave before no quality", SoundTriad, 0, kNoOctave, 0, 4, {"You must set", "an octave number", ""}},
      {"note B6", SoundSingleNote, 11, 5, 0, 4, {"The root note", "must be between C2 and C6", ""}},
      {"note C6", SoundSingleNote, 0, 5, 0, 4, {"", "", ""}},
      {"note C2", SoundSingleNote, 0, 1, 0, 4, {"", "", ""}},
      {"interval without a size", SoundInterval, 9, 4, kNoInterval, 4, {"Intervals have a quality", "", ""}},
      {"A5 up a minor third reaches C6", SoundInterval, 9, 4, 3, 4, {"", "", ""}},
      {"A5 up a major third passes C6", SoundInterval, 9, 4, 4, 4,
       {"The root note", "must be between C2 and C6", "the upper note may not exceed C6"}},
      {"unison on C6", SoundInterval, 0, 5, 0, 4, {"", "", ""}},
      {"minor second on C6", SoundInterval, 0, 5, 1, 4,
       {"The root note", "must be between C2 and C6", "the upper note may not exceed C6"}},
      {"triad without quality", SoundTriad, 0, 3, 0, 0, {"triads have a quality", "Major, minor, augmented", "or diminished"}},
      {"triad of a seventh quality", SoundTriad, 0, 3, 6, 0,
       {"triads have a quality", "Major, minor, augmented", "or diminished"}},
      {"triad in third inversion", SoundTriad, 0, 3, 2, 3, {"Triads have a position", "Highest inversion is 2nd inversion", ""}},
      {"triad without inversion", SoundTriad, 0, 3, 2, 4, {"Triads have a position", "Highest inversion is 2nd inversion", ""}},
      {"major triad on C2 in first inversion", SoundTriad, 0, 1, 2, 1, {kRange[0], kRange[1], kRange[2]}},
      {"major triad on C3 in first inversion", SoundTriad, 0, 2, 2, 1, {"", "", ""}},
      {"seventh without quality", SoundSeventhChord, 2, 3, 0, 0, {"Seventh chords have a quality", "", ""}},
      {"seventh on BassNote", SoundSeventhChord, 2, 3, 1, 0,
       {"Seventh chords have a quality", "BassNote and augmentedWithDouble", "are no seventh chords"}},
      {"seventh on augmentedWithDouble", SoundSeventhChord, 2, 3, 10, 0,
       {"Seventh chords have a quality", "BassNote and augmentedWithDouble", "are no seventh chords"}},
      {"seventh without inversion", SoundSeventhChord, 2, 3, 6, 4, {"Chords have a position", "", ""}},
      {"seventh on D6", SoundSeventhChord, 2, 5, 6, 0, {kRange[0], kRange[1], kRange[2]}},
      {"dominant seventh on D4 in third inversion", SoundSeventhChord, 2, 3, 6, 3, {"", "", ""}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Lines left by the previous refusal would otherwise make an accepted description look as if
    // it had raised an alert.
    ClearAlertLines();
    Describe(c.kind, c.note, c.octave, c.quality, c.inversion);
    // Set anew for each case, because a refusal puts it back to 0 and the last expectation needs
    // to see that change.
    D.CheckRequested = 1;
    const bool accepted = CheckDescribeSoundAnswer();
    // The text is compared as a string; an empty first line marks the rows that must be accepted.
    const bool expectAccepted = std::string(c.alert[0]).empty();
    EXPECT_EQ(accepted, expectAccepted);
    EXPECT_EQ(AlertLines[0], c.alert[0]);
    EXPECT_EQ(AlertLines[1], c.alert[1]);
    EXPECT_EQ(AlertLines[2], c.alert[2]);
    // A refusal ends the request; an accepted description keeps it until the next question.
    EXPECT_EQ(D.CheckRequested, expectAccepted ? 1 : 0);
  }
}

// Voices count from 1, so slot 0 stays zero and index k is voice k. Returning an array lets a
// whole set of pitches be compared at once.
std::array<int, 5> LivePitches() {
  std::array<int, 5> p{};
  for (int k = 1; k <= 4; ++k) p[k] = LiveVoices[k].Pitch;
  return p;
}

// The range check answers only whether the chord fits, and must not disturb what is sounding. An
// inversion lowers the voices after the first ones by an octave: a minor triad on D2 is 5, 8, 12,
// and in second inversion the fifth drops to 0, below C2 at 3. At the top, a major triad on F5
// reaches 44 + 7 = 51 and fits, while F#5 reaches 52.
TEST(DescribeSoundRange, PlacesChordsBetweenC2AndC6AndLeavesTheVoicesAlone) {
  struct Case {
    const char* what;
    int kind, pitchClass, octave, quality, inversion;
    bool fits;
  };
  const Case cases[] = {
      {"major triad on C3, first inversion (E2 G2 C3)", SoundTriad, 0, 2, Major, 1, true},
      {"major triad on C2, first inversion", SoundTriad, 0, 1, Major, 1, false},
      {"major triad on F5, root position (up to C6)", SoundTriad, 5, 4, Major, 0, true},
      {"major triad on F#5, root position", SoundTriad, 6, 4, Major, 0, false},
      {"diminished triad on C2, root position", SoundTriad, 0, 1, Diminished, 0, true},
      {"minor triad on D2, second inversion (lowest A1)", SoundTriad, 2, 1, Minor, 2, false},
      {"diminished seventh on C2, root position", SoundSeventhChord, 0, 1, Diminished, 0, true},
      {"major seventh on C5, root position (B5 on top)", SoundSeventhChord, 0, 4, Major, 0, true},
      {"dominant seventh on D5, root position (C6 on top)", SoundSeventhChord, 2, 4, Dominant, 0, true},
      {"dominant seventh on E5, root position", SoundSeventhChord, 4, 4, Dominant, 0, false},
      {"seventh chord on D6 (root above C6)", SoundSeventhChord, 2, 5, Major, 0, false},
      {"minor seventh on C5, third inversion (Bb4 .. G5)", SoundSeventhChord, 0, 4, Minor, 3, true},
      {"minor seventh on C6, third inversion (G6 on top)", SoundSeventhChord, 0, 5, Minor, 3, false},
  };
  ResetVoices(27);
  SetMinor7VoicesInv(20, 1);
  // Played voices start as a copy of the live ones, so the one snapshot taken next serves to check
  // both sets.
  for (int k = 1; k <= 4; ++k) PlayedVoices[k] = LiveVoices[k];
  const std::array<int, 5> before = LivePitches();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildDescribeSoundLessonChord(c.kind, c.pitchClass, c.octave, c.quality, c.inversion), c.fits);
    EXPECT_EQ(LivePitches(), before);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(PlayedVoices[k].Pitch, before[k]);
  }
}

// Expected pitches are listed in voice order, not from low to high. The dominant seventh on C4 is
// 27, 31, 34, 37; third inversion lowers only the last to 25. First inversion lowers both third
// and fifth, so C3 major becomes 15, 7, 10 with the root on top.
TEST(DescribeSoundBuilding, TheAnswerSoundsAsItIsDescribed) {
  struct Case {
    const char* what;
    int kind, note, octave, quality, inversion;
    std::vector<int> pitches;  // voices 1..kind + 1
    bool flat;
  };
  const Case cases[] = {
      {"C6", SoundSingleNote, 0, 5, 0, 4, {51}, false},
      {"C2", SoundSingleNote, 0, 1, 0, 4, {3}, false},
      {"unison on C4", SoundInterval, 0, 3, 0, 4, {27, 27}, false},
      {"C4 up 3 (C-D#, not a plain minor third)", SoundInterval, 0, 3, 3, 4, {27, 30}, true},
      {"C4 up 4 (C-E)", SoundInterval, 0, 3, 4, 4, {27, 31}, false},
      {"major triad on C3, first inversion", SoundTriad, 0, 2, Major, 1, {15, 7, 10}, false},
      {"minor triad on A3, second inversion", SoundTriad, 9, 2, Minor, 2, {24, 27, 19}, false},
      {"dominant seventh on C4, third inversion", SoundSeventhChord, 0, 3, Dominant, 3, {27, 31, 34, 25}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetVoices(27);
    // All four voices are switched on first, so the expectation that voices above the note count
    // are off proves that the builder silenced them.
    for (int k = 1; k <= 4; ++k) LiveVoices[k].Active = 1;
    Describe(c.kind, c.note, c.octave, c.quality, c.inversion);
    EXPECT_EQ(BuildDescribeSoundLessonAnswerSound(c.kind), c.flat);
    for (int k = 1; k <= 4; ++k) {
      const bool sounding = k <= c.kind + 1;
      EXPECT_EQ(LiveVoices[k].Active, sounding ? 1 : 0) << "voice " << k;
      // The table holds pitches for sounding voices only; reading it for a silent voice would run
      // past the end of the vector.
      if (sounding) {
        EXPECT_EQ(LiveVoices[k].Pitch, c.pitches[k - 1]) << "voice " << k;
      }
      // The played copy is compared for silent voices too, since both sets must agree on all four.
      EXPECT_EQ(PlayedVoices[k].Pitch, LiveVoices[k].Pitch);
      EXPECT_EQ(PlayedVoices[k].Active, LiveVoices[k].Active);
    }
  }
}

TEST(DescribeSoundBuilding, TheQuestionSpreadsLeftToRightAndRandomNotesStayAsFirstPlayed) {
  VoiceRecord root;
  ResetVoices(27);
  // Copying a reset voice gives the record's other fields defined values before the pitch is set.
  root = LiveVoices[1];
  root.Pitch = 27;
  // Spatial placement by the played voices' numbers.
  struct Spread {
    int kind, interval, quality, inversion;
    std::vector<int> xs;
  };
  // The outer voices stand at 236 and 428 whatever the kind, and the 192 between them is split
  // evenly: steps of 64 for four voices, 96 for three and 192 for two.
  for (const Spread& s : {Spread{SoundSeventhChord, kNoInterval, Dominant, 0, {236, 300, 364, 428}},
                          Spread{SoundTriad, kNoInterval, Minor, 1, {236, 332, 428}},
                          Spread{SoundInterval, 7, 0, 4, {236, 428}}}) {
    SCOPED_TRACE(s.kind);
    // Each shape starts from reset voices, with the played ones copied from them, so positions and
    // numbers from the previous shape cannot carry over.
    ResetVoices(27);
    for (int k = 1; k <= 4; ++k) PlayedVoices[k] = LiveVoices[k];
    BuildDescribeSoundLessonQuestionSound(true, s.kind, root, s.interval, s.quality, s.inversion);
    for (int k = 1; k <= s.kind + 1; ++k) EXPECT_EQ(LiveVoices[k].X, s.xs[k - 1]) << "voice " << k;
  }
  // The root voice record may carry another number; live voice 1 is the
  // root and is numbered 1, so the played voices name every voice once.
  root.Number = 3;
  BuildDescribeSoundLessonQuestionSound(false, SoundTriad, root, kNoInterval, Major, 1);
  EXPECT_EQ(LiveVoices[1].Number, 1);
  EXPECT_EQ((std::vector<int>{PlayedVoices[1].Number, PlayedVoices[2].Number, PlayedVoices[3].Number}),
            (std::vector<int>{1, 2, 3}));
  // The root keeps 27, while the third and fifth of the major triad, 31 and 34, drop an octave to
  // 19 and 22 in first inversion.
  EXPECT_EQ((std::vector<int>{LiveVoices[1].Pitch, LiveVoices[2].Pitch, LiveVoices[3].Pitch}),
            (std::vector<int>{27, 19, 22}));

  // A question of random notes (quality 0) is rebuilt from the notes first
  // played, however often it is rebuilt, and draws nothing.
  for (int k = 1; k <= 4; ++k) {
    // Saved pitches become 23, 26, 29 and 32, unlike the triad now in the live voices, so the
    // result shows which set the rebuild reads. The root passed in is set to 23 to agree with the
    // first of them.
    D.QuestionVoices[k] = LiveVoices[k];
    D.QuestionVoices[k].Pitch = 20 + 3 * k;
  }
  root.Pitch = 23;
  // The first number after the seed is noted, then the same seed is set again. If the rebuilds
  // draw nothing, the next number taken after the loop is that same one.
  SeedRandom(77);
  const uint32_t next = RandomNext();
  SeedRandom(77);
  for (int round = 0; round < 5; ++round) {
    BuildDescribeSoundLessonQuestionSound(false, SoundSeventhChord, root, kNoInterval, RandomNotes, 0);
    EXPECT_EQ((std::vector<int>{LiveVoices[1].Pitch, LiveVoices[2].Pitch, LiveVoices[3].Pitch, LiveVoices[4].Pitch}),
              (std::vector<int>{23, 26, 29, 32}));
  }
  EXPECT_EQ(RandomNext(), next) << "a rebuild drew random numbers";
}

// The kind is the fifth item and has no flag in the table, which is why the seventh chord answer
// shows four flags set but only 4 items and 80 points. Each item is worth a fifth of the points to
// earn: with 25 left, three right items give 3 * 5 = 15.
TEST(DescribeSoundJudging, EveryRightItemEarnsAFifthOfThePointsToEarn) {
  struct Question {
    int kind, rootPitch, interval, quality, inversion;
  };
  struct Case {
    const char* what;
    Question q;
    int kind, note, octave, quality, inversion;
    int pointsToEarn;
    int items;
    std::array<int, 4> flags;  // name, octave, quality, inversion
    int points;
  };
  // Root pitches match the answers by pitch = 12 * octave + note - 9: D4 is 36 + 2 - 9 = 29, so
  // note 2 and octave 3 are right.
  const Question dMajorFirst{SoundTriad, 29, kNoInterval, Major, 1};  // D4 major, first inversion
  const Question cSharpNote{SoundSingleNote, 28, kNoInterval, 0, kNoInversion};  // C#4
  const Question fifthOnE3{SoundInterval, 19, 7, 0, kNoInversion};
  const Case cases[] = {
      {"D major first inversion, all right", dMajorFirst, SoundTriad, 2, 3, Major, 1, 100, 5, {1, 1, 1, 1}, 100},
      {"the same as a seventh chord", dMajorFirst, SoundSeventhChord, 2, 3, Major, 1, 100, 4, {1, 1, 1, 1}, 80},
      {"wrong octave and inversion", dMajorFirst, SoundTriad, 2, 4, Major, 0, 100, 3, {1, 0, 1, 0}, 60},
      {"after the Root Note help, all right", dMajorFirst, SoundTriad, 2, 3, Major, 1, 25, 5, {1, 1, 1, 1}, 25},
      {"after the Root Note help, three right", dMajorFirst, SoundTriad, 2, 3, Minor, 0, 25, 3, {1, 1, 0, 0}, 15},
      {"nothing right", dMajorFirst, SoundSingleNote, 4, 1, 0, 4, 80, 0, {0, 0, 0, 0}, 0},
      {"a note named by its flat", cSharpNote, SoundSingleNote, 1, 3, 0, 4, 100, 5, {1, 1, 1, 1}, 100},
      {"a note an octave off", cSharpNote, SoundSingleNote, 1, 2, 0, 4, 30, 4, {1, 0, 1, 1}, 24},
      {"a fifth on E3", fifthOnE3, SoundInterval, 4, 2, 7, 4, 100, 5, {1, 1, 1, 1}, 100},
      {"a fourth on E3", fifthOnE3, SoundInterval, 4, 2, 5, 4, 50, 4, {1, 1, 0, 1}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    D.QuestionKind = c.q.kind;
    D.QuestionNoteCount = c.q.kind + 1;
    D.RootVoice.Pitch = c.q.rootPitch;
    // An interval question carries its size here and not in the quality, yet the answer's size is
    // given as its quality; a 5 against 7 must clear the quality flag.
    D.QuestionInterval = c.q.interval;
    D.QuestionQuality = c.q.quality;
    D.QuestionInversion = c.q.inversion;
    Describe(c.kind, c.note, c.octave, c.quality, c.inversion);
    PointsToEarn = c.pointsToEarn;
    JudgeDescribeSoundAnswer();
    EXPECT_EQ(D.CorrectItems, c.items);
    EXPECT_EQ((std::array<int, 4>{D.NoteRight, D.OctaveRight, D.QualityRight, D.InversionRight}), c.flags);
    // Starting from 7 instead of 0 shows that the points are added to the score and do not replace
    // it.
    SeventhChordPoints = 7;
    AddDescribeSoundPoints();
    EXPECT_EQ(SeventhChordPoints, 7 + c.points);
  }
}

// A scripted draw: hands out the given values one after another.
std::vector<int32_t> Script;
// Besides marking the next value, this position tells afterwards how many draws were used.
std::size_t ScriptAt = 0;
int32_t Scripted(int32_t n) {
  // Asking for more values than were scripted throws from at and fails the test, so a draw that
  // never settles cannot loop on.
  const int32_t v = Script.at(ScriptAt++);
  EXPECT_LT(v, n);
  return v;
}

// A first 3 or 4 stands, while 1 or 2 is drawn again, and a second 1 once more. One note thus
// needs 2 * 1 * 1 = 2 of the 64 combinations, two notes 2 * 4 + 2 = 10, and three or four notes 16
// + 8 + 2 = 26 each.
TEST(DescribeSoundQuestion, NoteCountsFollowOneFiveThirteenThirteenInThirtyTwo) {
  // Every combination of three draws below 4 is equally likely; the counts
  // over all 64 give the distribution exactly.
  int counts[5] = {0, 0, 0, 0, 0};
  int drawsUsed[4] = {0, 0, 0, 0};
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      for (int c = 0; c < 4; ++c) {
        Script = {a, b, c};
        ScriptAt = 0;
        const int32_t n = DrawDescribeSoundNoteCount(Scripted);
        // These two stop the test before a count outside 1 to 4 is used as an index.
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 4);
        ++counts[n];
        ++drawsUsed[ScriptAt];
      }
  EXPECT_EQ((std::vector<int>{counts[1], counts[2], counts[3], counts[4]}), (std::vector<int>{2, 10, 26, 26}));
  // The first draw alone decides 3 and 4; a second follows 1 and 2, a third a second 1.
  EXPECT_EQ(drawsUsed[1], 32);
  EXPECT_EQ(drawsUsed[2], 24);
  EXPECT_EQ(drawsUsed[3], 8);
}

}  // namespace
