/*
 * Checks the reader of exercise part lists: a keyword line, a cents line, then one line for each
 * part. The helper writes the text to a temporary file, sets the global NoteCount and calls the
 * reader, which fills the global table ExerciseParts and the settings of the current part. Parts
 * must follow one another through the notes, and an end entry comes after the last one. Broken
 * input must end the program with the stop code of the rule it breaks.
 */
#include "music/exercise_reader.h"

#include <gtest/gtest.h>

#include "music/song_events.h"
#include "course/course_test_support.h"
#include "core/learner.h"
#include "core/util.h"
#include "support/helpers.h"

namespace {

// NoteCount must be set before reading, because the reader checks last notes against it: with 20
// notes the highest allowed index is 19.
int32_t ReadParts(const std::string& text, int32_t noteCount = 20) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "ExerciseParts.txt", text);
  NoteCount = noteCount;
  int32_t count = 0;
  double cents = 0;
  ReadExerciseParts(dir / "ExerciseParts.txt", count, cents);
  return count;
}

TEST(ExerciseReader, GrammarFieldsAndCodes) {
  // A fixed seed makes the random notes drawn while reading repeatable.
  SeedRandom(7);
  const int32_t n = ReadParts(
      "EarTraining\n33.5\n"
      "0;3;f;27-39;a;27;n.\n"
      " 4 ; 7 ; s ;20 30; b ; 0 ; u 5 . trailing text\n"
      "8;9;c;39-41;c;50;d12.\n"
      "0;1;r;0-51;x;1;r3.\n"
      "2;2;h;5-5;r;2;R12.\n"
      "3;3;f;1-2;a;3;u.\n");
  ASSERT_EQ(n, 6);
  EXPECT_EQ(CurrentExerciseType, ExerciseEarTraining);
  EXPECT_DOUBLE_EQ(CentsSetting, 33.5);
  const ExercisePart& p1 = ExerciseParts[1];
  EXPECT_EQ(p1.FirstNote, 4);
  EXPECT_EQ(p1.LastNote, 7);
  EXPECT_EQ(p1.Mode, 1);
  EXPECT_EQ(p1.LowNote, 20);
  EXPECT_EQ(p1.HighNote, 30);
  EXPECT_EQ(p1.Assist, 1);
  EXPECT_EQ(p1.Transposition, 14);  // up 5
  EXPECT_EQ(ExerciseParts[0].Transposition, 0);
  EXPECT_EQ(ExerciseParts[2].Transposition, 36);  // down 12
  EXPECT_EQ(ExerciseParts[2].Mode, 2);
  EXPECT_EQ(ExerciseParts[2].BaseNote, 50);
  EXPECT_EQ(ExerciseParts[3].Transposition, 10);  // up or down 3
  EXPECT_EQ(ExerciseParts[3].Assist, 3);
  EXPECT_EQ(ExerciseParts[4].Transposition, 50);
  EXPECT_EQ(ExerciseParts[4].Mode, 4);
  EXPECT_EQ(ExerciseParts[4].Assist, 4);
  // The range 5-5 leaves a single choice, so even a random note can be checked exactly.
  EXPECT_EQ(ExerciseParts[4].RandomNote, 5);
  EXPECT_EQ(ExerciseParts[5].Transposition, 1);  // a letter without a number
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ExerciseParts[i].Kind, 5);
  EXPECT_EQ(ExerciseParts[5].Kind, 9);
  // The end entry starts and ends one past the last part's last note, 3 + 1 = 4.
  EXPECT_EQ(ExerciseParts[6].FirstNote, 4);
  EXPECT_EQ(ExerciseParts[6].LastNote, 4);
  EXPECT_EQ(ExerciseParts[0].NoRepeat, 1);
  // After reading, the current part is the first one, not the last one read.
  EXPECT_EQ(CurrentPartFirst, 0);
  EXPECT_EQ(CurrentPartLast, 3);
  EXPECT_EQ(CurrentPartAssist, 0);
  for (int i = 0; i < 200; ++i) {
    ReadParts("Triad\n1\n0;0;c;39-41;a;0;n.\n");
    // Mode c draws white keys only. In 39-41 the middle key, 40, is black, and 200 readings give a
    // wrong draw ample chance to appear.
    EXPECT_TRUE(ExerciseParts[0].RandomNote == 39 || ExerciseParts[0].RandomNote == 41);
  }
}

TEST(ExerciseReader, CentsAtTheirLimits) {
  // Both limits are themselves accepted; 0.009 and 1200.5 are refused below.
  for (const double cents : {0.01, 1200.0}) {
    ReadParts("Triad\n" + std::to_string(cents) + "\n0;1;f;0-5;a;0;n.\n");
    EXPECT_DOUBLE_EQ(CentsSetting, cents);
  }
}

TEST(ExerciseReader, TheEndEntryCarriesNothingOfAnEarlierLesson) {
  ReadParts("Triad\n1\n0;1;c;27-39;a;0;u2.\n2;3;s;27-39;a;0;d2.\n4;5;r;27-39;a;0;r2.\n");
  // The one-part list puts its end entry in slot 1, where the first lesson had a part with mode s
  // and a downward transposition. Those fields must be back at 0.
  EXPECT_EQ(ReadParts("Triad\n1\n0;1;f;27-39;a;0;n.\n"), 1);
  EXPECT_EQ(ExerciseParts[1].FirstNote, 2);
  EXPECT_EQ(ExerciseParts[1].Mode, 0);
  EXPECT_EQ(ExerciseParts[1].Transposition, 0);
  // Slots past the end entry keep the earlier lesson's parts.
  EXPECT_EQ(ExerciseParts[2].Mode, 3);
}

TEST(ExerciseReader, WhereThePartListEnds) {
  // With CR LF an empty line ends the list.
  EXPECT_EQ(ReadParts("Triad\r\n1\r\n0;1;f;0-5;a;0;n.\r\n\r\n2;3;f;0-5;a;0;n.\r\n"), 1);
  // A line beginning with anything but a digit ends it too.
  EXPECT_EQ(ReadParts("Triad\n1\n0;1;f;0-5;a;0;n.\n# end\n2;3;f;0-5;a;0;n.\n"), 1);
  // A '\' joins two lines; a part may start again at 0.
  EXPECT_EQ(ReadParts("Triad\n1\n0;1;f;0-5;\\\na;0;n.\n0;3;f;0-5;a;0;n.\n"), 2);
  EXPECT_EQ(ExerciseParts[0].Assist, 0);
  // A part begins either right after the one before it or at note 0 again, as here.
  EXPECT_EQ(ExerciseParts[1].FirstNote, 0);
}

TEST(ExerciseReader, ExactlyTheMostParts) {
  std::string text = "Triad\n1\n";
  for (int i = 0; i < kMaxExerciseParts; ++i) text += std::to_string(i) + ";" + std::to_string(i) + ";f;0-5;a;0;n.\n";
  // 2000 notes keep the last-note check out of the way, so the table size alone decides. One more
  // part, numbered on from the last, must stop the reader.
  EXPECT_EQ(ReadParts(text, 2000), kMaxExerciseParts);
  text += "1024;1024;f;0-5;a;0;n.\n";
  EXPECT_STOP(kStopPartsTooMany, ReadParts(text, 2000));
}

// Each text is valid up to the one rule it breaks. A part that neither follows on nor restarts at
// 0 is refused, as with 3;4 after 0;1. In mode c the ranges 4-4 and 9-9 hold just a black key, so
// there would be nothing to draw.
TEST(ExerciseReaderDeath, Refusals) {
  struct Case {
    const char* text;
    int32_t stop;
  } cases[] = {
      {"Triad \n1\n0;1;f;0-5;a;0;n.\n", kStopPartsKeyword},  // a trailing blank
      {"", kStopPartsKeyword},
      {"Triad\n1\n", kStopPartsNone},
      {"Triad\n1\nnothing\n", kStopPartsNone},
      {"Triad\n1\n1;2;f;0-5;a;0;n.\n", kStopPartsFirstNote},
      {"Triad\n1\n0;1;f;0-5;a;0;n.\n3;4;f;0-5;a;0;n.\n", kStopPartsFirstNote},
      {"Triad\n1\n0;1;f;0-5;a;0;n.\n2;19;f;0-5;a;0;n.\n20;20;f;0-5;a;0;n.\n", kStopPartsLastNote},
      {"Triad\n1\n0;20;f;0-5;a;0;n.\n", kStopPartsLastNote},
      {"Triad\n1\n0;1;f;0-52;a;0;n.\n", kStopPartsHighNote},
      {"Triad\n1\n0;1;f;0-5;a;51;n.\n", kStopPartsBaseNote},
      {"Triad\n1\n0;1;f;0-5;a;0;u13.\n", kStopPartsUp},
      {"Triad\n1\n0;1;f;0-5;a;0;d13.\n", kStopPartsDown},
      {"Triad\n1\n0;1;f;0-5;a;0;r13.\n", kStopPartsRandom},
      {"Triad\n1\n0;1;f;0-5;a;0;R13.\n", kStopPartsRandomWide},
      {"Triad\n1\n0;1;f;0-5;a;0;n\n", kStopPartsSyntax},
      {"Triad\n1\n0;1;q;0-5;a;0;n.\n", kStopPartsSyntax},
      {"Triad\n1\n0;1;f;0-5;z;0;n.\n", kStopPartsSyntax},
      {"Triad\n1\n0;1;f;0-5;a;0;x.\n", kStopPartsSyntax},
      {"Triad\n1\n0 1;f;0-5;a;0;n.\n", kStopPartsSyntax},
      {"Triad\n1\n0;1;f;9-5;a;0;n.\n", kStopPartsRange},
      {"Triad\n1\n0;1;c;4-4;a;0;n.\n", kStopPartsNoWhiteKey},
      {"Triad\n1\n0;1;c;9-9;a;0;n.\n", kStopPartsNoWhiteKey},
      {"Triad\n1\n0;0;f;0-5;a;0;n.\n1;0;f;0-5;a;0;n.\n", kStopPartsBackwards},
      {"Triad\n1\n0;1;f;0-12345678901;a;0;n.\n", kStopPartsNumber},
      // Cents a lesson cannot use: the score's visible span would overflow.
      {"Triad\n0\n0;1;f;0-5;a;0;n.\n", kStopPartsCents},
      {"Triad\n0.009\n0;1;f;0-5;a;0;n.\n", kStopPartsCents},
      {"Triad\n0.000000001\n0;1;f;0-5;a;0;n.\n", kStopPartsCents},
      {"Triad\n1200.5\n0;1;f;0-5;a;0;n.\n", kStopPartsCents},
      {"Triad\n99999999999999999999999\n0;1;f;0-5;a;0;n.\n", kStopPartsCents},
  };
  for (const Case& c : cases) EXPECT_STOP(c.stop, ReadParts(c.text));
  // The part itself is valid; trailing blanks alone take the line over its limit.
  EXPECT_STOP(kStopPartsLineTooLong, ReadParts("Triad\n1\n0;1;f;0-5;a;0;n." + std::string(1100, ' ') + "\n"));
  EXPECT_STOP(kStopPartsOpen, {
    int32_t count;
    double cents;
    ReadExerciseParts("/nonexistent/ExerciseParts.txt", count, cents);
  });
}

// Keywords are matched with their case, and an unknown one gives -1, since 0 is a real exercise
// type.
TEST(ExerciseReader, KeywordTable) {
  EXPECT_EQ(ExerciseTypeForKeyword("Pitch"), 0);
  EXPECT_EQ(ExerciseTypeForKeyword("IntervalRecognition"), 21);
  EXPECT_EQ(ExerciseTypeForKeyword("SingleChordNote"), 14);
  EXPECT_EQ(ExerciseTypeForKeyword("pitch"), -1);
}

}  // namespace
