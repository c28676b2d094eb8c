// The rules of the two note screens that need no window: snapping a dragged
// note to a staff step, the explorer's played-voice order after "ShowMe",
// and the verdict on the learner's chord in the move-notes lesson.
#include <gtest/gtest.h>

#include <vector>

#include "lessons/chord_intro/explorer.h"
#include "lessons/chord_intro/move_notes.h"
#include "music/voices.h"

namespace {

// Places count 5 to a half step and 70 to an octave. B-C and E-F are 10 apart with no note
// between, so a sum that rounds into such a gap is settled by its unrounded value: 170 + 4 = 174
// rounds to 175 but goes to B at 170, while 176 goes to C at 180.
TEST(NoteHandleSnap, StaffStepsGapsAndNegativePlaces) {
  struct Case {
    int32_t a, b, expected;
    const char* what;
  } cases[] = {
      {180, 0, 180, "C stays"},
      {180, 6, 185, "nearest step: C sharp"},
      {180, 2, 180, "nearest step: back to C"},
      {170, 4, 170, "B-C gap, nearer B"},
      {170, 6, 180, "B-C gap, nearer C"},
      {175, 0, 170, "exactly on the B-C gap: the lower natural"},
      {200, 3, 200, "E-F gap, nearer E"},
      {200, 7, 210, "E-F gap, nearer F"},
      {205, 0, 200, "exactly on the E-F gap: E"},
      {240, 6, 250, "the B-C gap an octave up, nearer C"},
      {315, 0, 310, "the B-C gap two octaves up"},
      {40, 5, 45, "C sharp two octaves down"},
      {30, -16, 15, "below A two octaves down: G sharp, rounded"},
      {0, -5, -5, "the E-F gap below A two octaves down is left as rounded"},
      {0, 12, 10, "a small place rounds to its step"},
      {20, 3, 25, "A sharp, the first place counted"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SnapChordExplorerHandle(c.a, c.b), c.expected) << c.what;
    // Both lessons must pass the same table, so a change to one snapping rule has to be made in
    // the other too.
    EXPECT_EQ(SnapMoveNotesLessonHandle(c.a, c.b), c.expected) << c.what;
  }
}

// The order rotates by the inversion within the sounding voices: inversion 1 of four voices gives
// 2, 3, 4, 1, but of three voices 2, 3, 1 with voice 4 left last. Inversion 3 of three voices
// falls back to root order.
TEST(ExplorerPlayedOrder, ByInversionAndSize) {
  struct Case {
    int32_t inversion, voices;
    std::vector<int32_t> order;
  } cases[] = {
      {0, 3, {1, 2, 3, 4}}, {1, 3, {2, 3, 1, 4}}, {2, 3, {3, 1, 2, 4}}, {3, 3, {1, 2, 3, 4}},
      {0, 4, {1, 2, 3, 4}}, {1, 4, {2, 3, 4, 1}}, {2, 4, {3, 4, 1, 2}}, {3, 4, {4, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    // All four entries are compared, so even a three-voice chord must fill the last one.
    int32_t order[4];
    ExplorerPlayedOrder(c.inversion, c.voices, order);
    EXPECT_EQ(std::vector<int32_t>(order, order + 4), c.order) << "inversion " << c.inversion << ", "
                                                               << c.voices << " voices";
  }
}

// Played voices 1..4 (lowest first) of the given pitches; 0 ends the chord.
void Fill(VoiceRecord chord[5], std::vector<int32_t> pitches) {
  // Slot 0 is left untouched, and pitches past the fourth are ignored.
  for (int32_t k = 1; k <= 4; ++k) {
    // Clears the slot first, since a three-note chord writes no pitch to slot 4.
    chord[k] = VoiceRecord{};
    chord[k].Number = k;
    if (k <= static_cast<int32_t>(pitches.size())) {
      chord[k].Pitch = pitches[k - 1];
      chord[k].Active = 1;
    }
  }
}

// Three notes are compared in order by pitch modulo 12: 15, 31, 46 and 27, 31, 34 both give 3, 7,
// 10, while 31, 34, 39 gives 7, 10, 3 and fails.
TEST(MoveNotesJudge, ThreeNotesByPitchClassFourNotesExactly) {
  struct Case {
    std::vector<int32_t> correct, given;
    bool right;
    const char* what;
  } cases[] = {
      {{27, 31, 34}, {27, 31, 34}, true, "the same notes"},
      {{27, 31, 34}, {15, 19, 22}, true, "the whole chord an octave down"},
      {{27, 31, 34}, {15, 31, 46}, true, "single notes displaced by octaves, the order of the classes kept"},
      {{27, 31, 34}, {31, 34, 39}, false, "the chord in first inversion"},
      {{27, 31, 34}, {15, 22, 31}, false, "the same classes in another order (C G E)"},
      {{27, 31, 34}, {27, 30, 34}, false, "another quality"},
      {{27, 31, 34, 37}, {27, 31, 34, 37}, true, "four notes exactly"},
      {{27, 31, 34, 37}, {15, 19, 22, 25}, false, "four notes an octave down"},
      {{27, 31, 34, 37}, {31, 34, 37, 39}, false, "four notes in another inversion"},
      {{27, 31, 34, 37}, {27, 31, 34, 38}, false, "one note a half step off"},
  };
  for (const Case& c : cases) {
    VoiceRecord correct[5], given[5];
    Fill(correct, c.correct);
    Fill(given, c.given);
    // The learner's chord goes before the correct one, and its size picks the three-note or
    // four-note rule.
    EXPECT_EQ(JudgeMoveNotesAnswer(static_cast<int32_t>(c.given.size()), given, correct), c.right) << c.what;
  }
}

}  // namespace
