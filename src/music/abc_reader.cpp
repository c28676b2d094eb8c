// Index: reading state; numbers and blanks; beam groups; slurs and ties;
// notes; bar lines; headers and lyrics; post-pass, pickup and count track;
// ReadAbcFile.
#include "music/abc_reader.h"

#include <cmath>

#include "music/course_text.h"
#include "platform/paths.h"
#include "music/chords.h"
#include "music/pitch.h"
#include "music/song_transpose.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"

AbcEventTable AbcNoteEvents;
AbcEventTable AbcChordEvents;
CountEvent CountEventTable[kCountTableSize];
int32_t CountEventCount = 0;
int32_t AbcNoteCount = 0;
std::string SongTitle;
std::string SongComposer;
std::string SongSource;
int32_t CurrentKey = 0;
int32_t MeterBeats = 4;
int32_t MeterUnit = 4;
int32_t PickupUnits = 0;
// ReadAbcChordFile sets this to 1 for the length of its call, and ReadAbcFile then leaves the
// count track alone.
uint8_t ReadingChordFile = 0;

// Kinds 1 to 14 share one width; kind 0, which a lone ':' gives, takes no space.
int32_t BarKindSpace(int32_t kind) { return kind >= 1 && kind <= 14 ? 307 : 0; }

namespace {

// ---- reading state -------------------------------------------------------

struct Reading {
  std::string path;  // the file being read, for the account of a stop
  AbcEvent* ev = nullptr;
  int32_t capacity = 0;
  // Completed events, and so also the index of the pending one: ev[count] collects bar line, chord
  // symbol, slur start and tuplet count until ParseNote completes it and steps count on.
  int32_t count = 0;
  // L: sets this to a divisor of 64, so 64 / unitDenominator is a whole number of length units.
  int32_t unitDenominator = 1;
  int32_t keyAccidental[7] = {};  // A .. G
  // Sum of the bar widths met so far; each symbol copies it into the pending event as ScoreX.
  int32_t barSpaceCursor = 0;
  // Set by '-' and used up by the next ParseNote, even on a later line; broken, in contrast, is
  // cleared at the start of each music line.
  bool tiePending = false;
  char broken = 0;  // '>' or '<' left by the previous note
  // The value of count when the line being parsed began; the next field holds it for the line
  // before. ParseLyrics finds its notes between the two.
  int32_t currentLineFirst = 0;
  int32_t previousLineFirst = 0;
  char line[kCourseLineSize] = {};
  int32_t length = 0;
  int32_t pos = 0;
  // These point at the caller's variables, so a header takes effect there at once, and an absent
  // title, key or tempo leaves the caller's value in place.
  int32_t* key = nullptr;
  int32_t* meterBeats = nullptr;
  int32_t* meterUnit = nullptr;
  int32_t* tempo = nullptr;
  std::string* title = nullptr;
  std::string* composer = nullptr;
  std::string* source = nullptr;
};

// The parsing functions all work on this one state, so only one file can be read at a time.
// ReadAbcFile resets it before the first line.
Reading R;

// What the file holds cannot be read as a tune.
[[noreturn]] void AbcDamaged(int32_t stopNumber) { StopOnDamagedFile(0, stopNumber, R.path); }

// Positions outside the buffer read as a blank. R.length is not looked at here, so callers compare
// against it themselves.
char At(int32_t p) { return p >= 0 && p < kCourseLineSize ? R.line[p] : ' '; }
char Cur() { return At(R.pos); }
AbcEvent& Pending() { return R.ev[R.count]; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// ---- numbers and blanks --------------------------------------------------

// The digits at the position; digits tells whether there were any.
int32_t ReadAbcNumberDigits(bool& digits) {
  int32_t value = 0;
  int32_t n = 0;
  while (R.pos < R.length && IsDigit(Cur())) {
    // Nine digits keep the value at 999999999 or less, which fits in 32 bits.
    if (++n > 9) AbcDamaged(kStopAbcNumber);
    value = value * 10 + (Cur() - '0');
    ++R.pos;
  }
  digits = n > 0;
  return value;
}

// Gives 0 when there are no digits; a caller that must tell that from a written 0 uses
// ReadAbcNumberDigits.
int32_t ReadAbcNumber() {
  bool digits;
  return ReadAbcNumberDigits(digits);
}

// Leaves the beams alone, which suits headers and lyrics. The fixed bound is needed because At
// answers with a blank past the buffer, where the loop would otherwise run on.
void SkipPlainBlanks() {
  while (R.pos < 1000 && IsBlank(Cur())) ++R.pos;
}

// ---- beam groups -----------------------------------------------------------

void CloseAbcBeamGroup() {
  const int32_t last = R.count - 1;
  if (last < 0) return;
  // The group starts at the nearest earlier event of kind 1, or at event 0 if there is none.
  int32_t first = 0;
  for (int32_t j = last - 1; j >= 0; --j)
    if (R.ev[j].BeamGroup[0] == 1) {
      first = j;
      break;
    }
  // Finds the highest note. At equal height the later one wins only if the last note lies lower:
  // staff codes 100, 120, 120, 90 pick index 2, while 120, 100, 120 stay with index 0.
  int32_t best = first;
  for (int32_t j = first + 1; j <= last; ++j) {
    const int32_t code = R.ev[j].WrittenStaffCode;
    if (code > R.ev[best].WrittenStaffCode ||
        (code == R.ev[best].WrittenStaffCode && R.ev[last].WrittenStaffCode < code))
      best = j;
  }
  for (int32_t j = first; j <= last; ++j) {
    R.ev[j].BeamGroup[1] = first;
    R.ev[j].BeamGroup[2] = last;
    R.ev[j].BeamGroup[3] = best;
  }
}

// The pending event ends the running group; minimumBefore events must lie
// before it for the previous event's kind to change.
void EndBeamGroup(int32_t minimumBefore) {
  Pending().BeamGroup[0] = 0;
  if (R.count < minimumBefore || R.count < 1) return;
  AbcEvent& previous = R.ev[R.count - 1];
  // An inner event (3) becomes the end of the group (7). A start (1) that nothing joined was a
  // single short note, so it loses its beam.
  if (previous.BeamGroup[0] == 3) {
    previous.BeamGroup[0] = 7;
    CloseAbcBeamGroup();
  } else if (previous.BeamGroup[0] == 1) {
    previous.BeamGroup[0] = 0;
  }
}

// A blank between notes breaks the beam, so with short notes "ab cd" makes two groups of two.
void SkipAbcBlanks() {
  if (!IsBlank(Cur())) return;
  EndBeamGroup(1);
  SkipPlainBlanks();
}

// Notes under 13 units are beamed: a dotted eighth has 12, a quarter 16. Such a note opens a group
// (1) if the event before it has no beam or ended one (7), and otherwise joins as an inner event
// (3). Which note is last shows only later, when EndBeamGroup runs.
void BeamStep(int32_t length) {
  AbcEvent& e = Pending();
  if (length < 13) {
    if (R.count == 0 || R.ev[R.count - 1].BeamGroup[0] == 0 || R.ev[R.count - 1].BeamGroup[0] == 7) {
      e.BeamGroup[0] = 1;
      e.BeamGroup[1] = R.count;
    } else {
      e.BeamGroup[0] = 3;
      int32_t first = 0;
      for (int32_t j = R.count - 1; j >= 0; --j)
        if (R.ev[j].BeamGroup[0] == 1) {
          first = j;
          break;
        }
      e.BeamGroup[1] = first;
    }
  } else {
    EndBeamGroup(2);
  }
}

// ---- slurs and ties --------------------------------------------------------

// Links the slur or tie that closes on event closing to its start; inner
// marks the events between as inside the slur, up to innerEnd (exclusive).
void CloseSlur(int32_t closing, int32_t innerEnd) {
  int32_t open = 0;
  int32_t deepest = 0;
  int32_t start = -1;
  // Walks back to the matching start. An end (3) met on the way must first be paired with its own
  // start (1). In "(a(bc)d)" the walk from d passes c and b and stops at a, with deepest at 1.
  for (int32_t j = closing - 1; j >= 0; --j) {
    if (R.ev[j].SlurState == 3) {
      ++open;
      if (open > deepest) deepest = open;
    } else if (R.ev[j].SlurState == 1) {
      if (open > 0) {
        --open;
      } else {
        start = j;
        break;
      }
    }
  }
  if (start < 0) return;
  // A slur with none inside it uses row 0, one that encloses others uses row 1, so an event under
  // both keeps both links. Deeper nesting shares row 1.
  const int32_t depth = deepest > 1 ? 1 : deepest;
  for (int32_t j = start; j <= closing; ++j) {
    R.ev[j].SlurLinks[depth][0] = start;
    R.ev[j].SlurLinks[depth][1] = closing;
  }
  // Starts and ends of inner slurs keep their states, because later walks back pair them up.
  for (int32_t j = start + 1; j < innerEnd; ++j)
    if (R.ev[j].SlurState == 0) R.ev[j].SlurState = 2;
}

// ---- notes -----------------------------------------------------------------

bool IsStyleMark(char c) {
  return c == '.' || c == 'M' || c == 'L' || c == 'R' || c == 'H' || c == '~' || c == 'T' || c == 'u' || c == 'v';
}
bool IsNoteLetter(char c) { return (c >= 'a' && c <= 'g') || (c >= 'A' && c <= 'G'); }
bool IsRestLetter(char c) { return c == 'z' || c == 'x'; }
bool StartsNote(char c) {
  return IsNoteLetter(c) || IsRestLetter(c) || c == '_' || c == '^' || c == '=' || IsStyleMark(c);
}

// One letter step is 10 staff codes. Without a tessitura shift 'C' is 180, 'a' is 300 and 'E,,' is
// 60, the places where a first ledger line appears. With two lines LedgerStaffCode names the lower
// one, so a note at 320 gets two lines from 280 upwards.
void LedgerLines(AbcEvent& e) {
  const int32_t w = e.WrittenStaffCode;
  e.LedgerCount = 0;
  if (w == 180) {
    e.LedgerCount = 1;
    e.LedgerStaffCode = 160;
  } else if (w < 300) {
    if (w <= 40) {
      e.LedgerCount = 2;
      e.LedgerStaffCode = 20;
    } else if (w <= 60) {
      e.LedgerCount = 1;
      e.LedgerStaffCode = 40;
    }
  } else {
    e.LedgerStaffCode = 280;
    e.LedgerCount = w < 320 ? 1 : 2;
  }
}

// Staff-code step of raising or lowering a letter by a half step.
int32_t SharpStep(char upper) { return upper == 'B' || upper == 'E' ? 10 : 5; }
// C and F lie only a half step above the next letter down, so a flat moves them a whole letter
// step of 10: F flat lands on E. Other letters land halfway, at 5.
int32_t FlatStep(char upper) { return upper == 'C' || upper == 'F' ? 10 : 5; }

void ParseNoteLetter(AbcEvent& e) {
  const char c = Cur();
  int32_t code;
  if (IsRestLetter(c)) {
    ++R.pos;
    // A rest takes the height of the event before it, or 220 when it comes first.
    code = R.count > 0 ? R.ev[R.count - 1].WrittenStaffCode : 220;
    e.Letter = 'r';
  } else {
    ++R.pos;
    const bool lower = c >= 'a';
    const char letter = lower ? c : static_cast<char>(c - 'A' + 'a');
    int32_t octave = lower ? 1 : 0;
    while (R.pos < R.length && (Cur() == '\'' || Cur() == ',')) {
      octave += Cur() == '\'' ? 1 : -1;
      ++R.pos;
    }
    // ABC octaves begin at C but the letter offset counts from a, so a and b need one octave more.
    // G gives 60 + 140 + 20 = 220, A gives 0 + 210 + 20 = 230 and c gives 20 + 210 + 20 = 250, one
    // step apart from letter to letter apart from the skipped B at 240.
    const int32_t base = (letter == 'a' || letter == 'b') ? 3 : 2;
    code = (letter - 'a') * 10 + (octave + base) * 70 + 20;
    e.Letter = c;
  }
  // An octave is 70 staff codes, so tessitura 1 lowers by two octaves and 2 by one. For settings 1
  // to 3 a rest then snaps to 100 or 220, depending on which side of 180 it falls.
  if (CurrentTessitura == 1) code -= 140;
  if (CurrentTessitura == 2) code -= 70;
  if (e.Letter == 'r' && CurrentTessitura >= 1 && CurrentTessitura <= 3) code = code < 180 ? 100 : 220;
  e.WrittenStaffCode = code;
  LedgerLines(e);
  // WrittenStaffCode keeps the place of the bare letter; only StaffCode and Pitch take in
  // accidentals. In G major an F written at 210 sounds at 215, and '=' leaves the key's step out.
  int32_t sounding = code;
  if (e.Letter != 'r') {
    const char upper = e.Letter >= 'a' ? static_cast<char>(e.Letter - 'a' + 'A') : e.Letter;
    if (e.Mark == '^') sounding += SharpStep(upper);
    if (e.Mark == '_') sounding -= FlatStep(upper);
    if (e.Mark != '=') {
      const int32_t k = R.keyAccidental[upper - 'A'];
      if (k > 0) sounding += SharpStep(upper);
      if (k < 0) sounding -= FlatStep(upper);
    }
  }
  e.StaffCode = sounding;
  e.Pitch = StaffCodeToSemitone(sounding);
}

int32_t ParseNoteLength() {
  int32_t m = ReadAbcNumber();
  if (m == 0) m = 1;
  int32_t d = 1;
  if (Cur() == '/' && R.pos < R.length) {
    ++R.pos;
    bool digits;
    d = ReadAbcNumberDigits(digits);
    if (digits) {
      if (d == 0) AbcDamaged(kStopAbcNoteLength);
    } else {
      // A slash without digits halves, and each further slash doubles the divisor, so "a//"
      // divides by 4. The cap stops the doubling long before d could overflow.
      d = 2;
      while (R.pos < R.length && Cur() == '/') {
        ++R.pos;
        if (d < (1 << 20)) d *= 2;
      }
    }
  }
  // Computed in 64 bits because m may have nine digits. With L:1/8, "a3/2" gives 8 * 3 / 2 = 12
  // units; a fraction of a unit is cut off.
  const int64_t units = (static_cast<int64_t>(64 / R.unitDenominator) * m) / d;
  // Refused here, every later sum of lengths and every time in milliseconds
  // stays far inside 32 bits.
  if (units > kAbcLongestNoteUnits) AbcDamaged(kStopAbcLongNote);
  int32_t v = static_cast<int32_t>(units);
  // '>' adds half to this note and halves the next, '<' does the reverse. Two eighths of 8 units
  // written "a>b" become 12 and 4, still 16 together. The limit above is tested before this, so a
  // stored length can exceed it.
  char state = 0;
  if (R.pos < R.length && Cur() == '>') {
    ++R.pos;
    v = v + v / 2;
    state = '>';
  } else if (R.pos < R.length && Cur() == '<') {
    ++R.pos;
    v = v / 2;
    state = '<';
  }
  // The mark left by the previous note must be applied before this note's own mark replaces it.
  if (R.broken == '>') v = v / 2;
  if (R.broken == '<') v = v + v / 2;
  R.broken = state;
  return v;
}

void ParseNote() {
  AbcEvent& e = Pending();
  // A style already set means that an earlier mark on this event had no note letter behind it.
  // Several marks in one run are accepted, and the last one stays.
  if (e.ChordStyle != ' ') AbcDamaged(kStopAbcStyleTwice);
  if (R.tiePending) {
    e.SlurState = 3;
    CloseSlur(R.count, R.count - 1);
    e.SlurDepth -= 1;
    R.tiePending = false;
  }
  while (R.pos < R.length && IsStyleMark(Cur())) e.ChordStyle = R.line[R.pos++];
  if (R.pos < R.length && (Cur() == '=' || Cur() == '^' || Cur() == '_')) e.Mark = R.line[R.pos++];
  if (R.pos >= R.length || !(IsNoteLetter(Cur()) || IsRestLetter(Cur()))) return;  // no letter: nothing completes
  ParseNoteLetter(e);
  e.LengthUnits = ParseNoteLength();
  BeamStep(e.LengthUnits);
  if (R.pos < R.length && Cur() == '-') {
    ++R.pos;
    // A note that ends one tie and starts another becomes a middle (2), so the next walk back
    // passes over it. In "a-a-a" the states end as 1, 2, 3 and the links of all three notes run
    // from the first to the last.
    if (e.SlurState == 3) {
      e.SlurState = 2;
    } else {
      e.SlurDepth += 1;
      e.SlurState = 1;
    }
    R.tiePending = true;
  }
  // The entry at index capacity is kept for the end entry, so count may reach capacity but not
  // pass it.
  if (R.count >= R.capacity) AbcDamaged(kStopAbcTooManyEvents);
  ++R.count;
}

// ---- bar lines -------------------------------------------------------------

void AddBar(int32_t kind) {
  // Further bar signs before the same note replace the kind but add their width. "||:" calls this
  // with 2 and then 5, which leaves kind 5 and a space of 614.
  AbcEvent& e = Pending();
  e.ItemKind = kind;
  e.BarSpace += BarKindSpace(kind);
  R.barSpaceCursor += BarKindSpace(kind);
  e.ScoreX = R.barSpaceCursor;
}

void ParseBar() {
  const char c = Cur();
  // The line may be shorter than the buffer, so characters past its length are taken as blanks
  // here.
  const char n = R.pos + 1 < R.length ? At(R.pos + 1) : ' ';
  const char n2 = R.pos + 2 < R.length ? At(R.pos + 2) : ' ';
  if (c == '|') {
    if (n == '|') {
      AddBar(2);
      R.pos += 2;
      if (n2 == ':') {
        AddBar(5);
        ++R.pos;
      }
    } else if (n == ':') {
      AddBar(3);
      R.pos += 2;
      if (n2 == ':') {
        AddBar(4);
        ++R.pos;
      }
    } else if (n == ']') {
      AddBar(6);
      R.pos += 2;
      if (n2 == ':') {
        AddBar(7);
        ++R.pos;
      }
    } else {
      AddBar(1);
      ++R.pos;
    }
  } else if (c == ']') {
    if (n == '|') {
      AddBar(6);
      R.pos += 2;
    } else {
      ++R.pos;
    }
  } else if (c == '[') {
    if (n == '|') {
      AddBar(10);
      R.pos += 2;
    } else {
      ++R.pos;
    }
  } else {  // ':'
    if (n == ':') {
      AddBar(8);
      R.pos += 2;
    } else if (n == '|') {
      AddBar(9);
      R.pos += 2;
    } else {
      AddBar(0);
      ++R.pos;
    }
  }
}

void ParseAbcSymbol() {
  AbcEvent& e = Pending();
  e.ScoreX = R.barSpaceCursor;
  const char c = Cur();
  if (StartsNote(c)) {
    const int32_t before = R.pos;
    ParseNote();
    if (R.pos == before) ++R.pos;
  } else if (IsBlank(c)) {
    SkipAbcBlanks();
  } else if (c == '"') {
    ++R.pos;
    std::string text;
    while (R.pos < R.length && Cur() != '"') text.push_back(R.line[R.pos++]);
    if (R.pos < R.length) ++R.pos;
    e.SymbolText = LimitText(text);
    const int32_t code = ParseChordSymbol(e.SymbolText);
    // Codes of 280 and above are stored as 0, while SymbolText keeps the text as written.
    e.ChordCode = code >= 280 ? 0 : code;
  } else if (c == '(') {
    const char n = R.pos + 1 < R.length ? At(R.pos + 1) : ' ';
    // A digit from 2 to 9 makes this a tuplet mark, otherwise a slur begins. Both are written
    // before their first note and so go on the pending event.
    if (n >= '2' && n <= '9') {
      e.TupletCount = n - '0';
      R.pos += 2;
    } else {
      e.SlurDepth += 1;
      e.SlurState = 1;
      ++R.pos;
    }
  } else if (c == ')') {
    ++R.pos;
    // ')' follows a note that is already complete, so it works on count - 1; with no note yet it
    // is ignored.
    if (R.count >= 1) {
      const int32_t closing = R.count - 1;
      R.ev[closing].SlurState = 3;
      R.ev[closing].SlurDepth -= 1;
      CloseSlur(closing, closing);
    }
  } else if (c == '|' || c == ':' || c == '[' || c == ']') {
    ParseBar();
  } else {
    ++R.pos;
  }
}

// ---- headers and lyrics ----------------------------------------------------

std::string RestOfLine() {
  SkipPlainBlanks();
  std::string text;
  for (int32_t p = R.pos; p < R.length; ++p) text.push_back(R.line[p]);
  return LimitText(text);
}

void ParseLyrics() {
  SkipPlainBlanks();
  const int32_t last = R.capacity;  // never past the end entry
  // Syllables go to the events of the line read just before, so a w: line has to follow its music
  // directly.
  int32_t e = R.previousLineFirst;
  if (e > last) return;
  R.ev[e].Syllable.clear();
  auto moveOn = [&]() {
    ++e;
    if (e <= last) R.ev[e].Syllable.clear();
  };
  auto append = [&](const std::string& s) {
    if (e <= last) R.ev[e].Syllable = LimitText(R.ev[e].Syllable + s);
  };
  // Rests get no syllable. The skip stops at currentLineFirst because entries not yet read also
  // carry the letter 'r' and would be run through to the end of the table.
  while (R.pos < R.length) {
    while (e <= last && R.ev[e].Letter == 'r' && e < R.currentLineFirst) moveOn();
    SkipPlainBlanks();
    if (R.pos >= R.length) break;
    const char c = Cur();
    if (c == '*') {
      append(" ");
      moveOn();
      ++R.pos;
    } else if (c == '-' || c == '|') {
      ++R.pos;
    } else if (c == '_') {
      append("_");
      moveOn();
      ++R.pos;
    } else {
      std::string word;
      // Collects one syllable. "hel-lo" puts "hel-" and "lo" on two notes, the hyphen staying with
      // the first. "\-" keeps a hyphen inside the syllable, and '~' becomes a blank, so two words
      // can share a note.
      while (R.pos < R.length) {
        const char w = Cur();
        if (IsBlank(w) || w == '_' || w == '|' || w == '*') break;
        if (w == '-') {
          word.push_back('-');
          ++R.pos;
          break;
        }
        if (w == '\\') {
          if (R.pos + 1 < R.length && At(R.pos + 1) == '-') {
            word.push_back('-');
            R.pos += 2;
            continue;
          }
          break;
        }
        word.push_back(w == '~' ? ' ' : w);
        ++R.pos;
      }
      append(word);
      moveOn();
      SkipPlainBlanks();
      if (word.empty() && R.pos < R.length && Cur() == '\\') ++R.pos;  // a lone '\' is passed over
    }
  }
}

void ParseHeader(char field) {
  R.pos += 2;
  switch (field) {
    case 'C':
      *R.composer = RestOfLine();
      break;
    case 'S':
      *R.source = RestOfLine();
      break;
    case 'T':
      *R.title = RestOfLine();
      break;
    case 'K': {
      const std::string rest = RestOfLine();
      std::string key;
      // Blanks drop out, so "F# m" is looked up as "F#m". '#' needs its own test because it sorts
      // below '0'.
      for (char c : rest)
        if ((c > '0' && c < 'z') || c == '#') key.push_back(c);
      *R.key = ParseAbcKey(key);
      break;
    }
    case 'L': {
      SkipPlainBlanks();
      if (Cur() == 'c' || Cur() == 'C') {
        R.unitDenominator = 4;
        break;
      }
      // The numerator is passed over and has no effect: "1/8" only yields d = 8. Requiring d to
      // divide 64 keeps the unit note a whole number of units.
      ReadAbcNumber();
      ++R.pos;
      const int32_t d = ReadAbcNumber();
      if (d <= 0 || d > 64 || 64 % d != 0) AbcDamaged(kStopAbcUnitLength);
      R.unitDenominator = d;
      break;
    }
    case 'M': {
      SkipPlainBlanks();
      if (Cur() == 'c' || Cur() == 'C') {
        *R.meterBeats = 4;
        *R.meterUnit = 4;
        break;
      }
      const int32_t beats = ReadAbcNumber();
      ++R.pos;
      const int32_t unit = ReadAbcNumber();
      // The count track steps by 16 / unit: only units that give whole steps.
      if (beats < 1 || beats > kAbcMostMeterBeats || !(unit == 1 || unit == 2 || unit == 4 || unit == 8 || unit == 16))
        AbcDamaged(kStopAbcMeter);
      *R.meterBeats = beats;
      *R.meterUnit = unit;
      break;
    }
    case 'Q': {
      SkipPlainBlanks();
      // The tempo is kept in quarter notes a minute. "1/8=120" gives 120 * 4 / 8 = 60. A plain
      // number counts unit notes instead, so L: must come before it; 120 under L:1/8 is also 60.
      const int32_t number = ReadAbcNumber();
      int64_t tempo;
      if (Cur() == '/') {
        ++R.pos;
        const int32_t d = ReadAbcNumber();
        SkipPlainBlanks();
        ++R.pos;
        SkipPlainBlanks();
        const int32_t t = ReadAbcNumber();
        if (d == 0) AbcDamaged(kStopAbcTempo);
        // A missing beat number turns into 0, which the range test below refuses.
        tempo = t != 0 ? Round64(t * 4.0 / d) : 0;
      } else {
        tempo = Round64(number * 4.0 / R.unitDenominator);
      }
      // Every time of the song is divided by the tempo.
      if (tempo < kAbcSlowestTempo || tempo > kAbcFastestTempo) AbcDamaged(kStopAbcTempo);
      *R.tempo = static_cast<int32_t>(tempo);
      break;
    }
    case 'w':
      ParseLyrics();
      break;
    default:
      break;
  }
}

bool IsHeaderLetter(char c) {
  return (c >= 'A' && c <= 'I') || (c >= 'K' && c <= 'X') || c == 'w' || c == 'Z';
}

void ParseAbcLine() {
  R.pos = 0;
  SkipAbcBlanks();
  const char c = Cur();
  if (R.pos >= R.length) return;
  if (c == '%') return;
  // The colon is required because A to G are also notes, and M or T also style marks, at the start
  // of a music line.
  if (IsHeaderLetter(c) && At(R.pos + 1) == ':' && R.pos + 1 < R.length) {
    ParseHeader(c);
    return;
  }
  R.broken = 0;
  while (R.pos < R.length) ParseAbcSymbol();
}

// ---- post-pass, pickup and count track -----------------------------------

void PostPass() {
  AbcEvent* ev = R.ev;
  const int32_t n = R.count;
  // A slur between neighbours of equal pitch also counts as a tie, while a '-' between different
  // pitches leaves TieState at 0. Index n is the end entry, so the bounds are tested before a
  // neighbour is read.
  for (int32_t i = 0; i <= n; ++i) {
    if ((ev[i].SlurState == 1 || ev[i].SlurState == 2) && i < n && ev[i].Pitch == ev[i + 1].Pitch)
      ev[i].TieState = ev[i].SlurState;
    if (ev[i].SlurState == 3 && i > 0 && ev[i].Pitch == ev[i - 1].Pitch) ev[i].TieState = 3;
  }
  // Beamed notes of 4 units (a sixteenth) or less get kinds of their own: 1 becomes 2 and 7
  // becomes 8. An inner note becomes 6 after a longer note, else 5 if the next is short too, else
  // 4. Lengths 8, 4, 4 turn kinds 1, 3, 7 into 1, 6, 8.
  for (int32_t i = 0; i <= n; ++i) {
    if (ev[i].LengthUnits > 4) continue;
    int32_t& kind = ev[i].BeamGroup[0];
    if (kind == 1) {
      kind = 2;
    } else if (kind == 3) {
      if (i > 0 && ev[i - 1].LengthUnits > 4)
        kind = 6;
      else if (i < n && ev[i + 1].LengthUnits <= 4)
        kind = 5;
      else
        kind = 4;
    } else if (kind == 7) {
      kind = 8;
    }
  }
  for (int32_t i = 0; i <= n; ++i) {
    const int32_t t = ev[i].TupletCount;
    if (t == 0) continue;
    ev[i].TupletKind = 1;
    // A tuplet that runs past the tune is cut off at the end entry.
    const int32_t last = i + t - 1 <= n ? i + t - 1 : n;
    for (int32_t j = i + 1; j < last; ++j) ev[j].TupletKind = 2;
    if (last > i) ev[last].TupletKind = 3;
  }
  ev[0].StartUnits = 0;
  double tupletStart = 0;
  int32_t divisor = 1;
  // Three notes of 8 units in a triplet from 0 start at 0, 5.33 and 10.67. The event after them is
  // placed from tupletStart, at 0 + 2 * 8 = 16, so the rounding of the thirds does not carry on.
  for (int32_t i = 1; i <= n; ++i) {
    const AbcEvent& p = ev[i - 1];
    if (p.TupletKind == 1) {
      tupletStart = p.StartUnits;
      divisor = p.TupletCount;
    }
    if (ev[i].TupletKind == 2 || ev[i].TupletKind == 3)
      ev[i].StartUnits = p.StartUnits + 2.0 * p.LengthUnits / divisor;
    else if (p.TupletKind == 3)
      ev[i].StartUnits = tupletStart + 2.0 * p.LengthUnits;
    else
      ev[i].StartUnits = p.StartUnits + p.LengthUnits;
  }
}

// Returns the part of the first bar that is missing, not the length of the pickup: one quarter
// before the first bar line in 4/4 gives 64 - 16 = 48, so counting begins on beat 4. A full first
// bar or a tune without bar lines gives 0.
int32_t Pickup(int32_t meterBeats, int32_t meterUnit) {
  int32_t sum = 0;
  bool bar = false;
  for (int32_t i = 0; i <= R.count; ++i) {
    if (R.ev[i].ItemKind != 0) {
      bar = true;
      break;
    }
    // Leaving out the last note of a triplet makes the sum right: three notes of 8 units fill 16.
    if (R.ev[i].TupletKind != 3) sum += R.ev[i].LengthUnits;
  }
  if (!bar) sum = 0;
  const int32_t barUnits = (64 / meterUnit) * meterBeats;
  return sum > 0 && sum < barUnits ? barUnits - sum : 0;
}

char CountCharOf(int32_t kind, int32_t number) {
  switch (kind) {
    case 1: return static_cast<char>('1' + number);
    case 2: return '+';
    case 3: return 'e';
    case 4: return 'a';
    case 5: return 't';
    default: return 'l';
  }
}

// Gives each event an entry where it starts, then one for each grid step of S units before it
// ends. P is the next grid step, A the units used up, T the value of A at a tuplet's start, X and
// Y the event's start and end. In 4/4 S is 4, so a quarter note at 0 gets entries at 0, 4, 8 and
// 12, counted "1 e + a".
void BuildCountTrack(CountEvent* track, int32_t capacity, int32_t& trackCount, int32_t meterBeats,
                     int32_t meterUnit, int32_t pickup) {
  const int32_t B = Round(64.0 / meterUnit);
  const int32_t H = Round(32.0 / meterUnit);
  const int32_t S = Round(16.0 / meterUnit);
  int32_t k = 0;
  int32_t P = 0;
  int32_t A = 0;
  int32_t T = 0;
  double X = 0;
  auto entry = [&]() -> CountEvent& {
    // The track holds capacity + 1 entries, so index capacity may still be written.
    if (k > capacity) AbcDamaged(kStopAbcCountTrackFull);
    return track[k];
  };
  auto kindAt = [&](CountEvent& c, int32_t q, int32_t beatFrom) {
    if (q % B == 0) {
      c.CountKind = 1;
      c.CountNumber = (beatFrom / B) % meterBeats;
    } else if (q % H == 0) {
      c.CountKind = 2;
    } else {
      // Steps between the halves of a beat alternate: with S = 4, q = 4 gives (1 + 1) / 2 = 1,
      // odd, so "e", and q = 12 gives (3 + 1) / 2 = 2, even, so "a".
      c.CountKind = (((q / S) + 1) / 2) % 2 == 1 ? 3 : 4;
    }
  };
  for (int32_t i = 0; i <= R.count; ++i) {
    AbcEvent& e = R.ev[i];
    e.BeatIndex = k;
    const int32_t first = k;
    CountEvent& c = entry();
    c = CountEvent{};
    c.NoteIndex = i;
    // A note that continues a tie is not struck again, so it neither starts here nor gets a
    // CountSyllable below.
    c.NoteStarts = e.TieState == 0 || e.TieState == 1;
    c.HasBar = e.ItemKind != 0;
    c.BarSpace = e.ItemKind != 0 ? e.BarSpace : 0;
    c.ScoreX = e.ScoreX;
    if (e.TupletKind == 0 || e.TupletKind == 1) {
      c.InTuplet = e.TupletKind == 1;
      kindAt(c, pickup + P, Round(pickup + X));
      c.Position = P;
    } else if (e.TupletKind == 2) {
      c.InTuplet = 1;
      c.CountKind = 5;
      // P already stands on the next grid step, so the offset leads back to the note. For an
      // eighth triplet from 0 in 4/4, P is 8 here and 8 - 8/3 = 5.33; for the last note P is 12
      // and 12 - 4/3 = 10.67.
      c.Position = P - 8.0 / 3.0;
    } else {
      c.InTuplet = 1;
      c.CountKind = 6;
      c.Position = P - 4.0 / 3.0;
    }
    c.CountChar = CountCharOf(c.CountKind, c.CountNumber);
    const uint8_t inTuplet = c.InTuplet;
    ++k;
    P += S;
    const int32_t len = e.LengthUnits;
    double Y;
    switch (e.TupletKind) {
      case 0:
        A += len;
        Y = A;
        break;
      case 1:
        T = A;
        A += len;
        Y = A - len / 3.0;
        break;
      case 2:
        A += len;
        Y = A - 2.0 * len / 3.0;
        // Inner and last tuplet notes lie off the grid, so the step added above is taken back and
        // the next grid entry is not lost.
        P -= S;
        break;
      default:
        A = T + 2 * len;
        Y = A;
        P -= S;
        break;
    }
    while (P < Y) {
      CountEvent& f = entry();
      f = CountEvent{};
      f.NoteIndex = i;
      f.InTuplet = inTuplet;
      f.ScoreX = e.ScoreX;
      kindAt(f, pickup + P, Round(pickup + P));
      f.CountChar = CountCharOf(f.CountKind, f.CountNumber);
      f.Position = P;
      ++k;
      P += S;
    }
    X = Y;
    if (track[first].NoteStarts) e.CountSyllable = track[first].CountChar;
  }
  trackCount = k;
}

}  // namespace

// Accidentals are indexed from A and apply to notes parsed afterwards, so K: has to precede the
// music. Text that matches no row returns 0, the index of C, and leaves the accidentals as they
// were.
int32_t ParseAbcKey(const std::string& text) {
  struct KeyRow {
    const char* major;
    const char* minor;
    const char* sharps;
    const char* flats;
  };
  static constexpr KeyRow kKeys[15] = {
      {"C", "Am", "", ""},          {"D", "Bm", "FC", ""},         {"Db", "Bbm", "", "BEADG"},
      {"E", "C#m", "FCGD", ""},     {"Eb", "Cm", "", "BEA"},       {"F", "Dm", "", "B"},
      {"G", "Em", "F", ""},         {"Gb", "Ebm", "", "BEADGC"},   {"A", "F#m", "FCG", ""},
      {"Ab", "Fm", "", "BEAD"},     {"B", "G#m", "FCGDA", ""},     {"Bb", "Gm", "", "BE"},
      {"C#", "A#m", "ABCDEFG", ""}, {"Cb", "Abm", "", "ABCDEFG"},  {"F#", "D#m", "FCGDAE", ""},
  };
  for (int32_t k = 0; k < 15; ++k) {
    if (text != kKeys[k].major && text != kKeys[k].minor) continue;
    for (int32_t& a : R.keyAccidental) a = 0;
    for (const char* s = kKeys[k].sharps; *s; ++s) R.keyAccidental[*s - 'A'] = 1;
    for (const char* s = kKeys[k].flats; *s; ++s) R.keyAccidental[*s - 'A'] = -1;
    return k;
  }
  return 0;
}

void AbcUnitInit() { ReadingChordFile = 0; }

bool ReadAbcFile(const std::string& path, AbcEvent* events, int32_t capacity, int32_t& count,
                 CountEvent* countTrack, int32_t countCapacity, int32_t& countTrackCount, int32_t& key,
                 int32_t& meterBeats, int32_t& meterUnit, int32_t& tempo, int32_t& pickup, std::string& title,
                 std::string& composer, std::string& source) {
  if (path.empty() || path.size() > 2047) StopProgram(0, kStopAbcName);
  CourseTextFile file;
  if (!file.Open(ResolvePath(path))) StopOnUnreadableFile(0, kStopAbcOpen, ResolvePath(path));
  if (capacity > kAbcEventCapacity) capacity = kAbcEventCapacity;
  // Clears the whole table whatever capacity was passed, so events must have room for
  // kAbcEventCapacity + 1 entries.
  for (int32_t i = 0; i <= kAbcEventCapacity; ++i) events[i] = AbcEvent{};
  R = Reading{};
  R.path = file.Path();
  R.ev = events;
  R.capacity = capacity;
  R.key = &key;
  R.meterBeats = &meterBeats;
  R.meterUnit = &meterUnit;
  R.tempo = &tempo;
  R.title = &title;
  R.composer = &composer;
  R.source = &source;
  meterUnit = 4;
  // The count track divides by the beats of a bar: a file without M: counts in 4.
  if (meterBeats < 1) meterBeats = 4;
  while (!file.AtEnd()) {
    R.currentLineFirst = R.count;
    R.length = file.ReadJoinedLine(R.line, kStopAbcLineTooLong);
    ParseAbcLine();
    R.previousLineFirst = R.currentLineFirst;
  }
  // Must come before the next line, which reads the entry at count - 1.
  if (R.count == 0) AbcDamaged(kStopAbcEmpty);
  const int32_t scoreX = events[R.count - 1].ScoreX;
  // Wipes what a closing bar line or other sign left on the pending event; the end entry keeps
  // only the last note's ScoreX.
  events[R.count] = AbcEvent{};
  events[R.count].ScoreX = scoreX;
  // The order matters: Pickup needs the tuplet kinds set here, and the count track needs those,
  // the tie states and the pickup.
  PostPass();
  pickup = Pickup(meterBeats, meterUnit);
  if (!ReadingChordFile) {
    if (countCapacity > kCountCapacity) countCapacity = kCountCapacity;
    BuildCountTrack(countTrack, countCapacity, countTrackCount, meterBeats, meterUnit, pickup);
  }
  count = R.count;
  file.Close();
  return true;
}

bool ReadAbcChordFile(const std::string& path, AbcEvent* events, int32_t capacity, int32_t& count) {
  static CountEvent scratchTrack[10001];
  // Headers of the chord file land in these locals, so the caller receives only the events and
  // their count.
  int32_t trackCount = 0, key = 0, beats = 4, unit = 4, tempo = 0, pickup = 0;
  std::string title, composer, source;
  ReadingChordFile = 1;
  const bool ok = ReadAbcFile(path, events, capacity, count, scratchTrack, 10000, trackCount, key, beats, unit,
                              tempo, pickup, title, composer, source);
  ReadingChordFile = 0;
  return ok;
}
