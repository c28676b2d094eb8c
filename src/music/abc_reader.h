// Reader of the lesson note and chord files, written in a subset of ABC music
// notation with rules of this program's own: one AbcEvent per note or rest
// (start, length, staff place, pitch, marks, chord symbol, lyric syllable,
// slur, tie, beam group and tuplet) and, for the note file, the count track.
//
// Length units: 64 make a whole note, a quarter note (one beat) is 16.
#pragma once
#include <cstdint>
#include <string>

#include "core/table_on_use.h"

struct AbcEvent {
  int32_t ItemKind = 0;   // bar line written before the event
  double StartUnits = 0;
  int32_t BarSpace = 0;
  int32_t ScoreX = 0;
  int32_t BeatIndex = 0;
  int32_t LengthUnits = 16;
  int32_t WrittenStaffCode = 24;
  int32_t StaffCode = 24;
  int32_t Pitch = 24;
  double UpperFrequency = 24.0;
  double LowerFrequency = 24.0;
  char Letter = 'r';
  char Mark = ' ';
  char ChordStyle = ' ';
  char CountSyllable = 'Z';
  int32_t LedgerCount = 0;
  int32_t LedgerStaffCode = 24;
  std::string SymbolText;
  int32_t ChordCode = 0;
  std::string Syllable;
  int32_t SlurState = 0;  // 0 none, 1 starts, 2 inside, 3 ends
  int32_t SlurLinks[3][2] = {};
  int32_t SlurDepth = 0;
  int32_t TieState = 0;   // 0 none, 1 start, 2 middle, 3 end
  int32_t BeamGroup[4] = {};  // kind, first, last, highest-note event
  int32_t TupletCount = 0;
  int32_t TupletKind = 0;  // 0 none, 1 first, 2 inner, 3 last
};

struct CountEvent {
  int32_t NoteIndex = 0;
  int32_t CountKind = 0;   // 1 beat, 2 "and", 3 "e", 4 "a", 5 "trip", 6 "let"
  char CountChar = ' ';
  int32_t CountNumber = 0;
  uint8_t InTuplet = 0;
  uint8_t NoteStarts = 0;
  double Position = 0;
  int32_t TimeMs = 0;
  int32_t GapMs = 0;
  int32_t PlayedAt = -1;
  int32_t ScoreX = 0;
  uint8_t HasBar = 0;
  int32_t BarSpace = 0;
};

constexpr int32_t kAbcTableSize = 5011;       // indices 0 .. 5010
constexpr int32_t kAbcEventCapacity = 5010;   // events; the end entry follows
constexpr int32_t kCountTableSize = 20044;    // indices 0 .. 20043
constexpr int32_t kCountCapacity = 20043;

using AbcEventTable = TableOnUse<AbcEvent, kAbcTableSize>;
extern AbcEventTable AbcNoteEvents;
extern AbcEventTable AbcChordEvents;
extern CountEvent CountEventTable[kCountTableSize];
extern int32_t CountEventCount;
extern int32_t AbcNoteCount;

// Header outputs of the note file.
extern std::string SongTitle;
extern std::string SongComposer;
extern std::string SongSource;
extern int32_t CurrentKey;
extern int32_t MeterBeats;
extern int32_t MeterUnit;
extern int32_t PickupUnits;
extern uint8_t ReadingChordFile;

// Space a bar line of each kind takes on the score.
int32_t BarKindSpace(int32_t kind);

bool ReadAbcFile(const std::string& path, AbcEvent* events, int32_t capacity, int32_t& count,
                 CountEvent* countTrack, int32_t countCapacity, int32_t& countTrackCount, int32_t& key,
                 int32_t& meterBeats, int32_t& meterUnit, int32_t& tempo, int32_t& pickup, std::string& title,
                 std::string& composer, std::string& source);
bool ReadAbcChordFile(const std::string& path, AbcEvent* events, int32_t capacity, int32_t& count);
// Sets the key accidentals of the reading and returns the KeyIndex.
int32_t ParseAbcKey(const std::string& text);
void AbcUnitInit();

// Stop numbers of the reader.
constexpr int32_t kStopAbcStyleTwice = 3501;
constexpr int32_t kStopAbcName = 3502;
constexpr int32_t kStopAbcOpen = 3503;
constexpr int32_t kStopAbcEmpty = 3504;
constexpr int32_t kStopAbcLineTooLong = 3505;
constexpr int32_t kStopAbcTooManyEvents = 3506;
constexpr int32_t kStopAbcCountTrackFull = 3507;
constexpr int32_t kStopAbcUnitLength = 3508;   // L: denominator that does not divide 64
constexpr int32_t kStopAbcNoteLength = 3509;   // a note length divided by 0
constexpr int32_t kStopAbcTempo = 3510;        // Q: with denominator 0 or a tempo outside 20 .. 999
constexpr int32_t kStopAbcMeter = 3511;        // M: unit other than 1, 2, 4, 8, 16, or beats outside 1 .. 32
constexpr int32_t kStopAbcNumber = 3512;       // a number of more than nine digits
constexpr int32_t kStopAbcLongNote = 3513;     // a note longer than sixteen whole notes

// What a lesson can use; a file beyond these is damaged. Within them no sum
// of lengths, count-track position or time in milliseconds can overflow: a
// full table of the longest notes (broken rhythm included) lasts about 1.4
// billion ms at the slowest tempo.
constexpr int32_t kAbcLongestNoteUnits = 16 * 64;
constexpr int32_t kAbcMostMeterBeats = 32;
constexpr int32_t kAbcSlowestTempo = 20;
constexpr int32_t kAbcFastestTempo = 999;  // what the three-digit tempo texts can show
