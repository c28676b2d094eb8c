// The loaded lesson's notes and chords as timed song events.
//
// SongNotes and SongChords hold one SongEvent per note, rest or chord; the
// entry at NoteCount (ChordCount) is the table's end entry. The exercise
// parts are ranges of SongNotes, and every lesson screen reads these tables.
#pragma once
#include <cstdint>
#include <string>

#include "core/table_on_use.h"

struct SongEvent {
  int32_t PlayedAt = -1;       // song ms the event was started, -1 not yet
  int32_t StartMs = 0;
  double StartUnits = 0;       // 16 units per beat
  int32_t BeatIndex = 0;       // first count entry of the event
  int32_t ItemKind = 0;        // bar-line kind before the event
  int32_t ScoreX = 0;          // bar-line space accumulated before the event
  char Letter = 'r';
  int32_t Hidden = 0;
  char CountSyllable = 'Z';
  int32_t LengthUnits = 16;
  int32_t LengthMs = 0;
  double UpperFrequency = 24.0;
  double LowerFrequency = 24.0;
  int32_t StaffCode = 24;
  int32_t Pitch = 24;
  int32_t WrittenStaffCode = 24;
  int32_t LedgerCount = 0;
  int32_t LedgerStaffCode = 24;
  uint8_t Descending = 0;
  std::string Syllable;
  std::string SymbolText;
  int32_t ChordCode = 0;
  char Mark = ' ';
  char ChordStyle = ' ';
  int32_t SlurState = 0;
  int32_t TieState = 0;
  int32_t SlurDepth = 0;
  int32_t SlurLinks[2][2] = {};
  int32_t BeamGroup[4] = {};   // kind, first, last, highest-note event
  int32_t TupletCount = 0;
  int32_t TupletKind = 0;
  // What the song player and the judging record of the take at this event.
  int32_t PassedStartTime = 0;     // SongStartTime when the song passed the event
  int32_t OnsetPeakPosition = 0;   // absolute sample index of the loudest peak near the start
  int32_t OnsetPeakLevel = 0;
  int32_t MidPeakPosition = 0;     // the loudest peak in the middle of the note
  int32_t MidPeakLevel = 0;
};

constexpr int32_t kSongTableSize = 5011;  // indices 0 .. 5010

using SongEventTable = TableOnUse<SongEvent, kSongTableSize>;
extern SongEventTable SongNotes;
extern SongEventTable SongChords;
extern SongEventTable LoadedSongNotes;
extern SongEventTable LoadedSongChords;
extern int32_t NoteCount;
extern int32_t ChordCount;

// Timing cells.
extern double MsPerBeat;  // 1050 before any song is built
extern double HalfBeatMs;
extern double CountCurveSlope;
extern int32_t TupletDivisor;
extern int32_t LoadedKey;
extern int32_t LoadedTempo;
extern int32_t ScoreStartX;
extern int32_t TimeSignatureX;

// Set by the lesson loader: black keys of song notes written as flats, and
// the half-width in cents of the sung-pitch windows.
extern uint8_t PreferFlats;
extern double SongPitchWindowCents;

// From the ABC note events to SongNotes and the timing cells.
void BuildSongNotes();
// From the ABC chord events to SongChords; also times the count track.
void BuildSongChords();
// Replaces the notes of lessons 1, 4, 5 and 6 by their built-in sets.
void LoadBuiltInLessonNotes();
// Note i := note i - 1 moved by steps semitones (not below pitch 0).
void SetIntervalNote(int32_t i, int32_t steps);
// Chord i's symbol := the letter name of note i.
void SetChordSymbolFromNote(int32_t i);

// ScoreStartX by the number of accidentals of a key's signature.
int32_t ScoreStartXForKey(int32_t key);
// Solfege syllable of a pitch, by whether it is drawn as a sharp.
const char* IntervalSyllable(int32_t pitch, bool drawnAsSharp);
