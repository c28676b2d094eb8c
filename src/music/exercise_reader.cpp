/*
 * Loads an exercise file into ExerciseParts: a keyword line, a cents line, then one line per part.
 * PartLine walks along each joined line and gathers syntax faults in a flag, while values out of
 * range stop the program at once. NoteCount must already describe the loaded song, because the
 * note ranges are checked against it. At the end the first part becomes the current one.
 */
#include "music/exercise_reader.h"

#include "music/course_text.h"
#include "platform/paths.h"
#include "music/song_events.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"

ExercisePart ExerciseParts[kMaxExerciseParts + 1];
double CentsSetting = 1.0;
int32_t CurrentPartFirst = 0;
int32_t CurrentPartLast = 0;
int32_t CurrentPartAssist = 0;
int32_t CurrentBaseNote = 0;
int32_t CurrentRandomNote = 0;

namespace {
// The index is the ExerciseType value, so the two null entries must stay to keep the later
// keywords at their numbers.
constexpr const char* kKeywords[22] = {
    "Pitch",       "Rhythm",          "Loudness",  "NoteOk",       "Song",         "IntervalFirst",
    "IntervalLast", nullptr,          nullptr,     "NameInterval", "LeftOrRight",  "HowManyNotes",
    "WhichNote",   "NoteInChord",     "SingleChordNote", "EarTraining", "Triad",   "SeventhChord",
    "MoveNotes",   "LearningBox",     "SingleNoteRecognition", "IntervalRecognition",
};

// The file being read, for the account of a stop.
std::string PartsPath;

// What the file holds does not make exercise parts for this lesson.
[[noreturn]] void PartsDamaged(int32_t stopNumber) { StopOnDamagedFile(0, stopNumber, PartsPath); }

struct PartLine {
  char text[kCourseLineSize];
  int32_t pos = 0;
  bool faulty = false;

  // Past the buffer a blank is returned, so a line cut short ends as a syntax fault and not as a
  // read outside the array.
  char Cur() const { return pos < kCourseLineSize ? text[pos] : ' '; }

  // Decimal digits at the position; 0 when there are none.
  int32_t ReadPartNumber() {
    int32_t value = 0;
    int32_t digits = 0;
    while (pos < kCourseLineSize && Cur() >= '0' && Cur() <= '9') {
      // Nine digits at most keep the value below 1,000,000,000, which fits an int32_t.
      if (++digits > 9) PartsDamaged(kStopPartsNumber);
      value = value * 10 + (Cur() - '0');
      ++pos;
    }
    return value;
  }

  void SkipPartBlanks() {
    while (pos < 999 && (Cur() == ' ' || Cur() == '\t' || Cur() == '\n')) ++pos;
  }

  void Expect(char c) {
    SkipPartBlanks();
    if (Cur() == c)
      ++pos;
    else
      faulty = true;
  }

  // A letter from the list; the position moves on whether it was valid or not.
  int32_t Letter(const char* letters) {
    SkipPartBlanks();
    const char c = Cur();
    ++pos;
    for (int32_t i = 0; letters[i] != 0; ++i)
      if (letters[i] == c) return i;
    faulty = true;
    return 0;
  }
};

bool IsBlackKey(int32_t pitch) {
  // Pitch class 0 is A, so C# is 4, as in 28 % 12. The second modulo brings negative pitches into
  // 0 to 11.
  const int32_t c = ((pitch % 12) + 12) % 12;
  return c == 1 || c == 4 || c == 6 || c == 9 || c == 11;
}
}  // namespace

int32_t ExerciseTypeForKeyword(const std::string& keyword) {
  for (int32_t i = 0; i < 22; ++i)
    if (kKeywords[i] != nullptr && keyword == kKeywords[i]) return i;
  return -1;
}

void ReadExerciseParts(const std::string& path, int32_t& count, double& cents) {
  if (path.empty() || path.size() > 255) StopProgram(0, kStopPartsName);
  CourseTextFile file;
  PartsPath = ResolvePath(path);
  if (!file.Open(PartsPath)) StopOnUnreadableFile(0, kStopPartsOpen, PartsPath);
  const std::string keyword = file.ReadLine(255);
  const int32_t type = ExerciseTypeForKeyword(keyword);
  if (type < 0) {
    CurrentExerciseType = 22;
    PartsDamaged(kStopPartsKeyword);
  }
  CurrentExerciseType = type;
  // The range test below is written as a negated "inside" test, so a NaN is refused as well.
  cents = ParseDecimalText(file.ReadLine(255));
  // The value is both a pitch difference and the score's zoom: a tiny one
  // would make the visible span of the score overflow.
  if (!(cents >= kSmallestCents && cents <= kLargestCents)) PartsDamaged(kStopPartsCents);
  CentsSetting = cents;

  // Slots beyond the new parts keep what an earlier lesson left; the end entry
  // is cleared so that no earlier mode or transposition acts on it.
  static PartLine line;
  int32_t n = 0;
  // Starting at -1 forces the first part to begin at note 0. After a part ending at 3, the next
  // may begin at 4 or again at 0.
  int32_t previousLast = -1;
  while (!file.AtEnd()) {
    line.faulty = false;
    file.ReadJoinedLine(line.text, kStopPartsLineTooLong);
    line.pos = 0;
    // With CR LF line ends the LF left from the previous line stands first here and has to be
    // skipped.
    line.SkipPartBlanks();
    const char first = line.Cur();
    // Any other first character ends the list, including the end-of-file mark read after a
    // leftover LF.
    if (!((first >= '0' && first <= '9') || first == ' ' || first == '\t')) break;
    if (n >= kMaxExerciseParts) PartsDamaged(kStopPartsTooMany);
    // The work is done on a copy, stored only when the whole line has passed. LastPitch and
    // NoRepeat are not read from the line.
    ExercisePart p = ExerciseParts[n];
    p.FirstNote = line.ReadPartNumber();
    if (p.FirstNote != 0 && p.FirstNote != previousLast + 1) PartsDamaged(kStopPartsFirstNote);
    if (p.FirstNote > NoteCount) PartsDamaged(kStopPartsFirstBeyond);
    line.Expect(';');
    line.SkipPartBlanks();
    p.LastNote = line.ReadPartNumber();
    if (p.LastNote >= NoteCount) PartsDamaged(kStopPartsLastNote);
    if (p.LastNote < p.FirstNote) PartsDamaged(kStopPartsBackwards);
    line.Expect(';');
    p.Mode = line.Letter("fscrh");
    line.Expect(';');
    line.SkipPartBlanks();
    p.LowNote = line.ReadPartNumber();
    ++line.pos;  // exactly one separator of any kind
    line.SkipPartBlanks();
    p.HighNote = line.ReadPartNumber();
    if (p.LowNote < 0) PartsDamaged(kStopPartsLowNote);
    if (p.HighNote > 51) PartsDamaged(kStopPartsHighNote);
    if (p.HighNote < p.LowNote) PartsDamaged(kStopPartsRange);
    line.Expect(';');
    p.Assist = line.Letter("abcxr");
    line.Expect(';');
    line.SkipPartBlanks();
    p.BaseNote = line.ReadPartNumber();
    if (p.BaseNote < 0 || p.BaseNote > 50) PartsDamaged(kStopPartsBaseNote);
    line.Expect(';');
    line.SkipPartBlanks();
    const char t = line.Cur();
    ++line.pos;
    if (t == 'n') {
      p.Transposition = 0;
    } else if (t == 'u' || t == 'd' || t == 'r' || t == 'R') {
      line.SkipPartBlanks();
      const int32_t k = line.ReadPartNumber();
      if (k > 12) {
        PartsDamaged(t == 'u' ? kStopPartsUp : t == 'd' ? kStopPartsDown : t == 'r' ? kStopPartsRandom
                                                                                    : kStopPartsRandomWide);
      }
      // Each letter and distance gets its own code: u2 is 5, d2 is 6, r2 is 7 and R2 is 40. A
      // distance of 0 gives 1 for all four letters.
      if (k == 0)
        p.Transposition = 1;
      else if (t == 'u')
        p.Transposition = 3 * k - 1;
      else if (t == 'd')
        p.Transposition = 3 * k;
      else if (t == 'r')
        p.Transposition = 3 * k + 1;
      else
        p.Transposition = 38 + k;
    } else {
      line.faulty = true;
    }
    line.Expect('.');
    if (line.faulty) PartsDamaged(kStopPartsSyntax);
    p.RandomNote = p.LowNote + RandomBelow(p.HighNote - p.LowNote + 1);
    // Mode c redraws until a white key comes up, so the range is searched for one first; a range
    // of 4 to 4 would otherwise loop forever.
    if (p.Mode == 2) {
      bool white = false;
      for (int32_t q = p.LowNote; q <= p.HighNote; ++q)
        if (!IsBlackKey(q)) white = true;
      if (!white) PartsDamaged(kStopPartsNoWhiteKey);
      while (IsBlackKey(p.RandomNote)) p.RandomNote = p.LowNote + RandomBelow(p.HighNote - p.LowNote + 1);
    }
    p.Kind = 5;
    ExerciseParts[n] = p;
    previousLast = p.LastNote;
    ++n;
  }
  if (n == 0) PartsDamaged(kStopPartsNone);
  count = n;
  // Only now is the last part known, so its Kind changes from 5 to 9 here.
  ExerciseParts[n - 1].Kind = 9;
  ExercisePart end;
  // The end entry lies one note past the last part. The array has one slot more than
  // kMaxExerciseParts so that it fits even when all parts are used.
  end.FirstNote = end.LastNote = ExerciseParts[n - 1].LastNote + 1;
  ExerciseParts[n] = end;
  file.Close();
  CurrentPartFirst = ExerciseParts[0].FirstNote;
  CurrentPartLast = ExerciseParts[0].LastNote;
  CurrentPartAssist = ExerciseParts[0].Assist;
  ExerciseParts[0].NoRepeat = 1;
}
