// Repeating a missed exercise part on the singing screens: copies of the
// part's notes go right after it into the note table, with the chords that
// start with them and their count entries, and a copy of the part record
// becomes the next part to sing.
//
// Indices that point at notes (slurs, links, beams, the count entries' notes
// and the notes' first count entries) move with the notes; the later notes,
// chords and count entries are re-timed behind the copies.
#pragma once
#include <cstdint>

// The copies of the notes last - count + 1 .. last fit the note, chord and
// count tables.
bool RepeatFitsTables(int32_t last, int32_t count);

// Inserts copies of the count notes that end at note last, in order, as the
// notes last + 1 .. last + count.
void RepeatSongPartNotes(int32_t last, int32_t count);
// A copy of note source (at or before after) as the new note after + 1.
void DuplicateSongNote(int32_t after, int32_t source);
// After the note copy: where a chord starts exactly with the new note at,
// a copy of the chord that starts with note source; later chords move.
void DuplicateSongChord(int32_t at, int32_t source);
// After the note copy: copies of note source's count entries at the new
// note's place; the later entries are renumbered and re-timed.
void ShiftSongNoteEvents(int32_t at, int32_t source);

// Inserts a copy of part record part (covering count notes) right after
// it, for the copied notes; the later parts move one place and cover
// their notes' new indices. False when the part table has no room.
bool InsertRepeatedPart(int32_t part, int32_t count);

// The whole repetition of the running part, whose last note is last; it
// began at block PartStartBlock and ends at SongBlockCounter, which sets
// AccompanimentBlockShift. False, with no table changed, when a table has
// no room and the exercise ends.
bool RepeatMissedPart(int32_t part, int32_t last, int32_t count);
