// The numbers and pieces of the introduction's last topics: the steps of
// the moved-up ladder, the points of the ear-training question, the table of
// just against equal-tempered frequencies, the two-tone scene and the panel
// of the reference and delay controls.
#pragma once
#include <cstdint>
#include <string>

// The tone of step k (1..13) of the ladder moved up to B: 123.75 Hz times
// the step's just ratio.
double IntroLadderStepHz(int32_t step);
// The frequency walk's bubble for step k (1..13), as "123.75 * 9/8 = 139.22 Hz".
std::string IntroFrequencyWalkLine(int32_t step);

// What the ear-training answer is still worth after the helps used and the
// shortest delay chosen.
int32_t IntroHearingPoints(bool showFrequencyUsed, bool togetherUsed, bool withReferenceUsed, double minimumGapMs);

// A frequency with two decimals ("198.00").
std::string IntroFrequencyText(double hz);
// The panel's last line: "Minimum Delay used: " and the delay rounded half to even.
std::string IntroMinimumDelayText(double ms);

// One row (1 = A2 .. 13 = A3) of the intonation table, its columns as shown.
struct IntonationRow {
  const char* note;
  const char* equal;
  const char* ratio;
  const char* just;
  const char* difference;
  const char* percent;
};
const IntonationRow& IntroIntonationRow(int32_t row);
// The row's fixed text line, columns padded with blanks.
std::string IntroIntonationRowText(int32_t row);
extern const char* const kIntonationHeader1;
extern const char* const kIntonationHeader2;

// The table: highlight -1 frame, headers and grid only; 0 every row; 1..13
// that row in green. The found answers' rows are red.
void DrawIntonationTable(int32_t highlight, bool fifthFound, bool fourthFound, bool secondFound);
// The two strings with the two tones' frequencies, the panel and the controls.
void DrawIntroLessonBeatingNotes();
// The labels around the reference field and the delay slider.
void DrawIntroLessonReferencePanel();
