#include "singing/part_repeat.h"

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/song_events.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"

namespace {
constexpr int32_t kLastPartKind = 9;
constexpr int32_t kPartKind = 5;
// The last part may move up to this index and no further.
constexpr int32_t kLastPartIndex = kMaxExerciseParts - 1;

// How far the score's layout moves per copy: the bar-line space before note s.
int32_t LayoutStep(int32_t s) { return s == 0 ? SongNotes[0].ScoreX : SongNotes[s].ScoreX - SongNotes[s - 1].ScoreX; }

// The index fields of a note that name other notes.
void MoveNoteLinks(SongEvent& e, int32_t by) {
  for (auto& pair : e.SlurLinks)
    for (int32_t& index : pair) index += by;
  for (int32_t j = 1; j <= 3; ++j) e.BeamGroup[j] += by;
}

// The index of the last part from part r on; past kLastPartIndex when the
// table holds no room for one more part.
int32_t FindLastPart(int32_t r) {
  int32_t k = r;
  while (k < kLastPartIndex && ExerciseParts[k].Kind != kLastPartKind) ++k;
  return ExerciseParts[k].Kind == kLastPartKind && k < kLastPartIndex ? k : kLastPartIndex;
}
}  // namespace

bool RepeatFitsTables(int32_t last, int32_t count) {
  const int32_t first = last - count + 1;
  if (count <= 0 || first < 0 || last >= NoteCount) return false;
  const int32_t counts = SongNotes[last + 1].BeatIndex - SongNotes[first].BeatIndex;
  return NoteCount + count <= kAbcEventCapacity && ChordCount + count <= kAbcEventCapacity && counts >= 0 &&
         CountEventCount + counts <= kCountCapacity;
}

void RepeatSongPartNotes(int32_t last, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = last - count + 1 + i;
    DuplicateSongNote(last + i, s);
    DuplicateSongChord(last + i + 1, s);
    ShiftSongNoteEvents(last + i + 1, s);
  }
}

void DuplicateSongNote(int32_t a, int32_t s) {
  const SongEvent q = SongNotes[s];
  const SongEvent p = SongNotes[a];
  const int32_t d = LayoutStep(s);
  ++NoteCount;
  for (int32_t j = NoteCount; j >= a + 2; --j) SongNotes[j] = SongNotes[j - 1];

  // The new note keeps the fields of the note that followed a (its count
  // entries among them) and takes the sound and look of the source.
  // It starts where that note started, the end of the part; the note
  // itself and all later ones move back by the copy's length.
  SongEvent& n = SongNotes[a + 1];
  n.PlayedAt = -1;
  n.ScoreX = p.ScoreX + d;
  n.ItemKind = q.ItemKind;
  n.Letter = q.Letter;
  n.CountSyllable = q.CountSyllable;
  n.LengthUnits = q.LengthUnits;
  n.LengthMs = q.LengthMs;
  n.UpperFrequency = q.UpperFrequency;
  n.LowerFrequency = q.LowerFrequency;
  n.StaffCode = q.StaffCode;
  n.Pitch = q.Pitch;
  n.WrittenStaffCode = q.WrittenStaffCode;
  n.LedgerCount = q.LedgerCount;
  n.LedgerStaffCode = q.LedgerStaffCode;
  n.Syllable = q.Syllable;
  n.SymbolText = q.SymbolText;
  n.ChordCode = q.ChordCode;
  n.Mark = q.Mark;
  n.ChordStyle = q.ChordStyle;
  n.SlurState = q.SlurState;
  n.TieState = q.TieState;
  n.SlurDepth = q.SlurDepth;
  n.SlurLinks[1][0] = q.SlurLinks[1][0];
  n.SlurLinks[1][1] = q.SlurLinks[1][1];
  n.BeamGroup[0] = q.BeamGroup[0];
  n.TupletKind = q.TupletKind;

  const int32_t slurSpan = q.SlurLinks[0][1] - q.SlurLinks[0][0];
  switch (q.SlurState) {
    case 0: n.SlurLinks[0][0] = q.SlurLinks[0][0], n.SlurLinks[0][1] = q.SlurLinks[0][1]; break;
    case 1: n.SlurLinks[0][0] = a, n.SlurLinks[0][1] = p.SlurLinks[0][0] + slurSpan; break;
    case 2:
    case 3: n.SlurLinks[0][0] = p.SlurLinks[0][0], n.SlurLinks[0][1] = p.SlurLinks[0][0] + slurSpan; break;
    default: break;
  }
  const int32_t beamKind = q.BeamGroup[0];
  if (beamKind == 0) {
    for (int32_t j = 1; j <= 3; ++j) n.BeamGroup[j] = q.BeamGroup[j];
  } else if (beamKind == 1 || beamKind == 2) {
    n.BeamGroup[1] = a + 1;
    n.BeamGroup[2] = n.BeamGroup[1] + (q.BeamGroup[2] - q.BeamGroup[1]);
    n.BeamGroup[3] = q.BeamGroup[3] == s ? a + 1 : n.BeamGroup[1] + (q.BeamGroup[3] - q.BeamGroup[1]);
  } else if (beamKind >= 3 && beamKind <= 8) {
    n.BeamGroup[1] = p.BeamGroup[1];
    n.BeamGroup[2] = n.BeamGroup[1] + (q.BeamGroup[2] - q.BeamGroup[1]);
    n.BeamGroup[3] = n.BeamGroup[1] + (q.BeamGroup[3] - q.BeamGroup[1]);
  }

  // The later notes, the end record among them: the song's end moves with
  // them, so that a copy of the last note can itself be repeated.
  for (int32_t j = a + 2; j <= NoteCount; ++j) {
    SongNotes[j].StartMs += q.LengthMs;
    SongNotes[j].ScoreX += d;
    MoveNoteLinks(SongNotes[j], 1);
  }
}

void DuplicateSongChord(int32_t at, int32_t s) {
  const int32_t sourceStart = SongNotes[s].StartMs;
  const int32_t length = SongNotes[s].LengthMs;
  const int32_t d = LayoutStep(s);
  const int32_t atStart = SongNotes[at].StartMs;

  int32_t c = 0;
  while (c < ChordCount && SongChords[c].StartMs < sourceStart) ++c;
  const bool haveSource = c < ChordCount && SongChords[c].StartMs == sourceStart;
  const SongEvent source = SongChords[haveSource ? c : 0];

  // Every chord in use counts, the last one (which holds to the song's end)
  // too. The copy takes the place and start time of the chord on the new
  // note; without a chord on the source note there is nothing to copy. The
  // later chords and the end record move behind the copied note.
  int32_t k = 0;
  while (k < ChordCount && SongChords[k].StartMs < atStart) ++k;
  if (SongChords[k].StartMs == atStart && haveSource) {
    ++ChordCount;
    for (int32_t j = ChordCount; j >= k + 1; --j) SongChords[j] = SongChords[j - 1];
    SongEvent& copy = SongChords[k];
    copy.PlayedAt = -1;
    copy.PassedStartTime = copy.OnsetPeakPosition = copy.OnsetPeakLevel = 0;
    copy.LengthMs = source.LengthMs;
    copy.SymbolText = source.SymbolText;
    copy.ChordCode = source.ChordCode;
    copy.ChordStyle = source.ChordStyle;
    copy.ScoreX = SongNotes[at].ScoreX;
    ++k;
  }
  for (int32_t j = k; j <= ChordCount; ++j) {
    SongChords[j].StartMs += length;
    SongChords[j].ScoreX += d;
  }
}

void ShiftSongNoteEvents(int32_t at, int32_t s) {
  const int32_t d = LayoutStep(s);
  const int32_t b = SongNotes[at].BeatIndex;
  const int32_t from = SongNotes[s].BeatIndex;
  const int32_t m = SongNotes[s + 1].BeatIndex - from;
  if (m <= 0) return;
  for (int32_t j = CountEventCount; j >= b; --j) CountEventTable[j + m] = CountEventTable[j];
  for (int32_t i = 0; i < m; ++i) {
    CountEvent& e = CountEventTable[b + i];
    const CountEvent& src = CountEventTable[from + i];
    e.CountKind = src.CountKind;
    e.CountChar = src.CountChar;
    e.CountNumber = src.CountNumber;
    e.InTuplet = src.InTuplet;
    e.NoteStarts = src.NoteStarts;
    e.Position = src.Position;
    e.GapMs = src.GapMs;
    e.HasBar = src.HasBar;
    e.BarSpace = src.BarSpace;
    e.TimeMs = b + i > 0 ? CountEventTable[b + i - 1].TimeMs + CountEventTable[b + i - 1].GapMs : 0;
    e.PlayedAt = -1;
    e.ScoreX += d;
  }
  CountEventCount += m;
  // The rest of the track, its end entry included, follows as one chain.
  for (int32_t j = b + m; j <= CountEventCount; ++j) {
    CountEvent& e = CountEventTable[j];
    e.NoteIndex += 1;
    e.TimeMs = CountEventTable[j - 1].TimeMs + CountEventTable[j - 1].GapMs;
    e.PlayedAt = -1;
    e.ScoreX += d;
  }
  for (int32_t j = at + 1; j <= NoteCount; ++j) SongNotes[j].BeatIndex += m;
}

bool InsertRepeatedPart(int32_t r, int32_t n) {
  const int32_t k = FindLastPart(r);
  if (k >= kLastPartIndex) return false;
  // Each part moves whole, its chord settings with it.
  for (int32_t j = k; j >= r; --j) {
    ExercisePart moved = ExerciseParts[j];
    moved.FirstNote += n;
    moved.LastNote += n;
    moved.NoRepeat = 1;
    ExerciseParts[j + 1] = moved;
  }
  ExerciseParts[r].Kind = kPartKind;
  return true;
}

bool RepeatMissedPart(int32_t part, int32_t last, int32_t count) {
  // The part is sung again from here: a held accompaniment resumes this many
  // blocks earlier, where the part began.
  AccompanimentBlockShift = SongBlockCounter - PartStartBlock;
  if (!RepeatFitsTables(last, count) || FindLastPart(part) >= kLastPartIndex) return false;
  RepeatSongPartNotes(last, count);
  return InsertRepeatedPart(part, count);
}
