/*
 * Builds the chords of the exercises and the short songs a learner sings to them.
 * GenerateExerciseChord takes range, mode and assistance from an exercise part, draws a root,
 * places the other voices around it, shifts the chord by octaves to suit the sampled pitches and
 * writes the sung notes. BuildChordVoice makes one voice at a time and needs voice 1 first, since
 * the others depend on its pitch. Results go to the shared LiveVoices, PlayedVoices, SongNotes and
 * current-part variables, so each new chord replaces the last.
 */
#include "music/generator.h"

#include <algorithm>
#include <string>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/song_events.h"
#include "music/pitch.h"
#include "music/song_transpose.h"
#include "music/spelling.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"

int32_t SongNoteIndex = 0;

namespace {

// Distances above the root in semitones, before an inversion lowers any of them by an octave.
struct QualityIntervals {
  int32_t third, fifth, seventh;
};

// Semitones of third, fifth and seventh by quality; false for 0, 1 and 10.
bool IntervalsOf(int32_t quality, QualityIntervals& out) {
  static constexpr QualityIntervals kTable[10] = {{0, 0, 0},  {0, 0, 0}, {4, 7, 11}, {3, 7, 10}, {4, 8, 10},
                                                  {3, 6, 9},  {4, 7, 10}, {3, 6, 10}, {3, 7, 11}, {4, 8, 11}};
  if (quality < 2 || quality > 9) return false;
  out = kTable[quality];
  return true;
}

int32_t DrawPitch(int32_t key, int32_t low, int32_t high, bool noKeyFit) {
  // The result lies in low + 1 to high: a range of 20 to 23 draws 21, 22 or 23 before the key fit,
  // which may then change it.
  int32_t p = low + RandomBelow(high - low) + 1;
  if (!noKeyFit) p = FitPitchToKey(p, key, low, high);
  return p;
}

// A redraw loop ends only if some pitch of the range differs from all the
// taken ones; check that before drawing.
void CheckDrawable(int32_t key, int32_t low, int32_t high, bool noKeyFit, const int32_t* taken, int takenCount,
                   int32_t voiceNo) {
  if (high - low >= 1) {
    // Goes through the same pitches DrawPitch can produce, key fit included. If the formula there
    // changes, this one must change with it, or the redraw loop may never end.
    for (int32_t r = 0; r < high - low; ++r) {
      int32_t p = low + r + 1;
      if (!noKeyFit) p = FitPitchToKey(p, key, low, high);
      if (std::find(taken, taken + takenCount, p) == taken + takenCount) return;
    }
  }
  StopProgram(voiceNo, kStopRandomRange);
}

int32_t DrawPitchAvoiding(int32_t key, int32_t low, int32_t high, bool noKeyFit, const int32_t* taken,
                          int takenCount, int32_t voiceNo) {
  CheckDrawable(key, low, high, noKeyFit, taken, takenCount, voiceNo);
  int32_t p;
  do {
    p = DrawPitch(key, low, high, noKeyFit);
  } while (std::find(taken, taken + takenCount, p) != taken + takenCount);
  return p;
}

// The pitch must be set before this call, because StaffCode and Y follow from it. Number, X and
// Instrument are left as they are.
void CompleteVoice(VoiceRecord& v) {
  v.StaffCode = SemitoneToStaffCode(v.Pitch);
  v.Gain = 100;
  v.Level = 100;
  v.SourcePosition[0] = 0.0f;
  v.SourcePosition[1] = 1.5f;
  v.SourcePosition[2] = 1.0f;
  v.Y = v.StaffCode + 270;
  v.Active = 1;
}

// One event of a sung-note song, written in C major.
void WriteSungEvent(int32_t index, int32_t staffCode, int32_t itemKind, int32_t lengthUnits, char syllable,
                    bool window) {
  SongEvent& e = SongNotes[index];
  int32_t saved[7];
  // The spelling is done with the accidentals of key 0, and the caller's accidentals are put back
  // right after it.
  std::copy(KeyAccidentals, KeyAccidentals + 7, saved);
  SetKeyAccidentals(0);
  int32_t written = staffCode, ledgers = 0, ledgerBase = e.LedgerStaffCode;
  char mark = ' ';
  SpellNoteInKey(false, 0, staffCode, written, mark, ledgers, ledgerBase);
  std::copy(saved, saved + 7, KeyAccidentals);

  e.PlayedAt = -1;
  if (index == 0) {
    e.StartMs = 0;
    e.ScoreX = 0;
  } else {
    // Start time and position build on the previous event, so events must be written in rising
    // index order.
    const SongEvent& previous = SongNotes[index - 1];
    // Sixteen length units make one beat: at 600 ms per beat, a 16-unit note starting at 0 puts
    // the next one at 600.
    e.StartMs = Round(previous.StartMs + previous.LengthUnits * (MsPerBeat / 16.0));
    e.ScoreX = previous.ScoreX + BarKindSpace(previous.ItemKind);
  }
  e.ItemKind = itemKind;
  e.Letter = StaffCodeLetter(written);
  e.Hidden = 0;
  e.LengthUnits = lengthUnits;
  e.LengthMs = Round(lengthUnits * MsPerBeat / 16.0);
  e.StaffCode = staffCode;
  e.Pitch = StaffCodeToSemitone(staffCode);
  e.WrittenStaffCode = written;
  e.LedgerCount = ledgers;
  e.LedgerStaffCode = ledgerBase;
  e.Mark = mark;
  e.Syllable = std::string(1, syllable);
  for (int32_t& b : e.BeamGroup) b = 0;
  if (window) SetSongNoteFrequencyWindow(index);
}

ExercisePart& PartAt(int32_t partRow) {
  // The row equal to kMaxExerciseParts is allowed because the array has an extra end entry.
  if (partRow < 0 || partRow > kMaxExerciseParts) StopProgram(partRow, kStopPartRow);
  return ExerciseParts[partRow];
}

// Updates the part and the current-part variables together, so the running exercise covers exactly
// the new notes.
void SetSungPart(int32_t partRow, int32_t first, int32_t last) {
  ExercisePart& part = PartAt(partRow);
  part.FirstNote = first;
  part.LastNote = last;
  CurrentPartFirst = first;
  CurrentPartLast = last;
  part.NoRepeat = 1;
  CurrentPartAssist = part.Assist;
}

// Moves every voice and the root copy by the given semitones.
void MoveChord(int32_t semitones, VoiceRecord& rootVoice) {
  // Only pitches move, in all four slots. The staff codes are out of date afterwards and have to
  // be recomputed by the caller.
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Pitch += semitones;
  rootVoice.Pitch += semitones;
}

// Whether the root r must go up an octave so the tones placed below it stay sampled.
bool RootTooLowForThirdBelow(int32_t quality, int32_t r) {
  // The third placed an octave down lies 8 semitones below the root when it is major (4 - 12) and
  // 9 when it is minor (3 - 12).
  switch (quality) {
    case 2: case 4: case 6: case 9: return r - 8 < kLowestSampledPitch;
    case 3: case 5: case 7: case 8: return r - 9 < kLowestSampledPitch;
    default: return false;
  }
}

// Tests the lowest tone of the inversion: the root, the third, the fifth or the seventh. For
// quality 2 in inversion 2 that is the fifth, 7 - 12 = 5 semitones below the root. Lesson mode
// tests the third whatever the inversion.
bool RootTooLow(bool lessonMode, int32_t quality, int32_t inversion, int32_t r) {
  if (lessonMode) return RootTooLowForThirdBelow(quality, r);
  switch (inversion) {
    case 0: return r < kLowestSampledPitch;
    case 1: return RootTooLowForThirdBelow(quality, r);
    case 2:
      switch (quality) {
        case 2: case 3: case 6: case 8: return r - 5 < kLowestSampledPitch;
        case 4: case 9: return r - 4 < kLowestSampledPitch;
        case 5: case 7: return r - 6 < kLowestSampledPitch;
        default: return false;
      }
    case 3:
      switch (quality) {
        case 2: case 8: case 9: return r - 1 < kLowestSampledPitch;
        case 3: case 4: case 6: case 7: return r - 2 < kLowestSampledPitch;
        case 5: return r - 3 < kLowestSampledPitch;
        default: return false;
      }
    default: return false;
  }
}

}  // namespace

// Kinds 0 to 3 stand for one to four voices. A voice number too high for kind 0 or 1 stops the
// program, while for kinds 2 and 3 the call returns and leaves voiceCopy alone. rootPitch is not
// used for voice 1.
void BuildChordVoice(int32_t key, int32_t low, int32_t high, bool noKeyFit, int32_t voiceNo, int32_t kind,
                     int32_t quality, int32_t inversion, int32_t rootPitch, VoiceRecord& voiceCopy) {
  if (kind < 0 || kind > 3) return;
  if (kind == 0 && voiceNo != 1) StopProgram(0, 18016);
  if (kind == 1 && voiceNo != 1 && voiceNo != 2) StopProgram(0, 18017);
  if (kind == 2 && (voiceNo < 1 || voiceNo > 3)) return;
  if (kind == 3 && (voiceNo < 1 || voiceNo > 4)) return;

  VoiceRecord& v = LiveVoices[voiceNo];
  if (voiceNo == 1) {
    CheckDrawable(key, low, high, noKeyFit, nullptr, 0, voiceNo);
    v.Pitch = DrawPitch(key, low, high, noKeyFit);
  } else if (kind == 1) {
    const int32_t taken[1] = {rootPitch};
    v.Pitch = DrawPitchAvoiding(key, low, high, noKeyFit, taken, 1, voiceNo);
  } else if (quality == RandomNotes) {
    // Only the first voiceNo - 1 entries count, so voice 3 avoids the root and voice 2. The voices
    // must therefore be built in rising order.
    const int32_t taken[3] = {rootPitch, LiveVoices[2].Pitch, LiveVoices[3].Pitch};
    v.Pitch = DrawPitchAvoiding(key, low, high, noKeyFit, taken, voiceNo - 1, voiceNo);
  } else {
    QualityIntervals iv{};
    const bool triadQuality = quality >= 2 && quality <= 5;
    // Three-voice chords accept only qualities 2 to 5. With another quality or inversion the voice
    // keeps the pitch it had and is still completed below.
    const bool known = IntervalsOf(quality, iv) && (kind == 3 || triadQuality);
    if (known && inversion >= 0 && inversion <= 3) {
      // Root 27 with quality 2 has the tones 31, 34 and 38 above it. Inversion 1 lowers all three
      // to 19, 22 and 26, inversion 2 only the fifth and seventh, and inversion 3 only the
      // seventh.
      switch (voiceNo) {
        case 2: v.Pitch = rootPitch + iv.third - (inversion == 1 ? 12 : 0); break;
        case 3: v.Pitch = rootPitch + iv.fifth - (inversion == 1 || inversion == 2 ? 12 : 0); break;
        case 4: v.Pitch = rootPitch + iv.seventh - (inversion == 0 ? 0 : 12); break;
        default: break;
      }
    }
  }
  CompleteVoice(v);
  voiceCopy = v;
}

// Rebuilds a chord around a given root, for example to show it in another inversion. rootVoice is
// passed by value, so it survives the reset even when it was one of the live voices.
void BuildChordFromRootVoice(bool spread, int32_t key, bool noKeyFit, int32_t kind, int32_t previousInversion,
                             VoiceRecord rootVoice, int32_t quality, int32_t inversion) {
  ResetVoices(27);
  LiveVoices[1] = rootVoice;
  LiveVoices[1].Number = 1;
  VoiceRecord& root = LiveVoices[1];
  // Inverted chords hang tones below the root, so the root goes up an octave when leaving root
  // position and down again on return. A change between two inversions leaves it in place.
  if (inversion == 0 && previousInversion != 0) {
    root.Pitch -= 12;
    root.StaffCode = SemitoneToStaffCode(root.Pitch);
  } else if (inversion >= 1 && inversion <= 3 && previousInversion == 0) {
    root.Pitch += 12;
    root.StaffCode = SemitoneToStaffCode(root.Pitch);
  }
  if (kind != 2 && kind != 3) StopProgram(9, 15);
  if (inversion >= 0 && inversion <= 3) {
    VoiceRecord copy;
    for (int32_t k = 2; k <= kind + 1; ++k)
      BuildChordVoice(key, 12, 51, noKeyFit, k, kind, quality, inversion, LiveVoices[1].Pitch, copy);
  }
  if (spread) SpreadVoicesSpatially(kind + 1);
}

// Places by played order: with a count of 3, the live voices whose numbers match played slots 1, 2
// and 3 get X 236, 332 and 428. Live voices without a match keep their X, and a count outside 1 to
// 4 does nothing.
void SpreadVoicesSpatially(int32_t count) {
  static constexpr int32_t kRows[5][4] = {
      {0, 0, 0, 0}, {332, 0, 0, 0}, {236, 428, 0, 0}, {236, 332, 428, 0}, {236, 300, 364, 428}};
  if (count < 1 || count > 4) return;
  for (int32_t j = 1; j <= count; ++j)
    for (int32_t k = 1; k <= 4; ++k)
      if (LiveVoices[k].Number == PlayedVoices[j].Number) LiveVoices[k].X = kRows[count][j - 1];
}

void SetSungTargetNote(int32_t staffCode, char syllable, int32_t partRow) {
  // Called only for its range check, so that a bad row stops the program before any song event is
  // overwritten.
  PartAt(partRow);
  WriteSungEvent(0, staffCode, 1, 64, syllable, true);
  WriteSungEvent(1, staffCode, 1, 64, syllable, false);
  // The second event lies beyond the count and the part: it follows the target note but is not
  // part of the exercise.
  NoteCount = 1;
  SetSungPart(partRow, 0, 0);
}

void SetSungArpeggioTriad(int32_t code1, int32_t code2, int32_t code3, char syllable, int32_t partRow) {
  PartAt(partRow);
  NoteCount = 3;
  MeterBeats = 3;
  const int32_t codes[3] = {code1, code2, code3};
  for (int32_t i = 0; i < 3; ++i) WriteSungEvent(i, codes[i], 0, 16, syllable, true);
  // A long repeat of the first tone closes the arpeggio. It sits at index 3, after the three
  // counted notes and outside the part's range 0 to 2.
  WriteSungEvent(3, code1, 1, 64, syllable, true);
  SetSungPart(partRow, 0, 2);
}

void SetSungArpeggioSeventh(int32_t code1, int32_t code2, int32_t code3, int32_t code4, char syllable,
                            int32_t partRow) {
  PartAt(partRow);
  NoteCount = 4;
  MeterBeats = 4;
  const int32_t codes[4] = {code1, code2, code3, code4};
  for (int32_t i = 0; i < 4; ++i) WriteSungEvent(i, codes[i], 0, 16, syllable, true);
  // As with the triad, the closing tone at index 4 is outside NoteCount and the part.
  WriteSungEvent(4, code1, 1, 64, syllable, true);
  SetSungPart(partRow, 0, 3);
}

// Returns the position of the note to sing, counted from the lowest voice, or 0 when the
// assistance names none. The root, quality and inversion go back through the reference parameters.
int32_t GenerateExerciseChord(bool lessonMode, bool singWholeChord, int32_t chordSize, int32_t partRow,
                              VoiceRecord& rootVoice, int32_t& quality, int32_t& inversion) {
  ResetVoices(27);
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;

  const ExercisePart& part = PartAt(partRow);
  int32_t high = part.HighNote;
  int32_t low = part.LowNote;
  if (CurrentTessitura == 1) {
    // Takes off two octaves if the limit stays at 0 or above, else one, else none. Each limit is
    // shifted by itself, so 20 to 30 becomes 8 to 6, which the range check further down refuses.
    high = high - 24 >= 0 ? high - 24 : high - 12 >= 0 ? high - 12 : high;
    low = low - 24 >= 0 ? low - 24 : low - 12 >= 0 ? low - 12 : low;
  } else if (CurrentTessitura == 2) {
    if (high - 12 >= 0) high -= 12;
    if (low - 12 >= 0) low -= 12;
  }

  const bool triad = chordSize == 3;
  const int32_t kind = triad ? 2 : 3;
  const int32_t voices = triad ? 3 : 4;
  bool noKeyFit = false;
  switch (part.Mode) {
    case 0: quality = Major; inversion = 0; break;
    // Adding 2 to the draw gives qualities 2 to 5 for triads and 2 to 9 for seventh chords, the
    // rows IntervalsOf knows.
    case 1: quality = RandomBelow(triad ? 4 : 8) + 2; inversion = 0; break;
    case 2: quality = Major; inversion = RandomBelow(triad ? 3 : 4); break;
    case 3:
      quality = RandomBelow(triad ? 4 : 8) + 2;
      inversion = RandomBelow(triad ? 3 : 4);
      break;
    case 4: quality = RandomNotes; inversion = 0; noKeyFit = true; break;
    default: StopProgram(part.Mode, kStopPartMode);
  }

  // Random notes get no octave correction, so they are drawn inside the
  // sampled pitches from the start.
  if (quality == RandomNotes) {
    // The limit is one below the lowest sample because DrawPitch starts at low + 1.
    low = std::max(low, kLowestSampledPitch - 1);
    high = std::min(high, kHighestSampledPitch);
  }
  // The tessitura shift can leave a range that is empty, inverted, or (for
  // random notes) too narrow for distinct voices: refuse it by name of the
  // part instead of drawing forever.
  const int32_t needed = quality == RandomNotes ? voices : 1;
  if (high - low < needed) StopProgram(partRow, kStopPartRange);

  VoiceRecord copy;
  BuildChordVoice(0, low, high, noKeyFit, 1, kind, quality, inversion, 0, copy);
  VoiceRecord& root = LiveVoices[1];
  // The root has to be corrected before the other voices are built, since their pitches are
  // measured from it.
  if (RootTooLow(lessonMode, quality, inversion, root.Pitch)) {
    root.Pitch += 12;
    root.StaffCode = SemitoneToStaffCode(root.Pitch);
  }
  for (int32_t k = 2; k <= voices; ++k)
    BuildChordVoice(0, low, high, noKeyFit, k, kind, quality, inversion, LiveVoices[1].Pitch, copy);
  // This is a separate copy, which is why MoveChord has to move it along with the live voices.
  rootVoice = LiveVoices[1];

  // The chord's voices lowest first.
  int32_t order[4] = {1, 2, 3, 4};
  std::stable_sort(order, order + voices,
                   [](int32_t a, int32_t b) { return LiveVoices[a].Pitch < LiveVoices[b].Pitch; });
  // Position 1 is the lowest voice. The order stays right through the octave moves below because
  // these shift all voices equally.
  auto N = [&](int32_t position) -> VoiceRecord& { return LiveVoices[order[position - 1]]; };

  CurrentPartAssist = part.Assist;
  int32_t selector = part.Assist;
  // Assistance r picks a position anew for each chord. The draw changes only the selector, and
  // CurrentPartAssist keeps the part's own value.
  if (selector == 4) selector = RandomBelow(triad ? 3 : 4);
  if (CurrentLesson == 8) selector = 0;
  int32_t targetPosition = 0;
  switch (selector) {
    case 0: targetPosition = 1; break;
    case 1: targetPosition = 2; break;
    // Selector 2 means the top voice and selector 3 the third from below, which is the same voice
    // in a triad.
    case 2: targetPosition = voices; break;
    case 3: targetPosition = 3; break;
    default: break;
  }

  // A target above the range brings the whole chord down an octave, but only if its lowest voice
  // then still has a sample.
  if (targetPosition != 0 && N(targetPosition).Pitch > high && N(1).Pitch - 12 >= kLowestSampledPitch)
    MoveChord(-12, rootVoice);
  if (N(voices).Pitch > kHighestSampledPitch) MoveChord(-12, rootVoice);
  // The lesson corrections keep a chord's inverted tones sampled; random
  // notes are already drawn inside the bank and moving them could only push
  // them out of it.
  if (lessonMode && quality != RandomNotes) {
    const int32_t probe = triad ? 2 : 3;
    const int32_t unmovedInversion = triad ? 2 : 3;
    // This is the probed voice's height in the last inversion, once the root has moved as
    // BuildChordFromRootVoice moves it. A root position triad on 27 has its third at 31 and is
    // tested at 43.
    const int32_t top = LiveVoices[probe].Pitch + (inversion == unmovedInversion ? 0 : 12);
    if (top > kHighestSampledPitch) MoveChord(-12, rootVoice);
    // The lowest pitch to cover is the root in root position, an octave below where an inverted
    // chord holds it.
    const int32_t bottom = LiveVoices[1].Pitch - (inversion == 0 ? 0 : 12);
    if (bottom < kLowestSampledPitch) MoveChord(12, rootVoice);
  }
  // Has to follow the last octave move, because the sung notes below are written from these staff
  // codes.
  for (int k = 1; k <= 4; ++k) LiveVoices[k].StaffCode = SemitoneToStaffCode(LiveVoices[k].Pitch);

  int32_t result = 0;
  if (singWholeChord) {
    switch (selector) {
      case 0: result = 1; break;
      case 1: result = 2; break;
      case 2: result = voices; break;
      case 3: result = 3; break;
      default: result = 0; break;
    }
    if (triad)
      SetSungArpeggioTriad(N(1).StaffCode, N(2).StaffCode, N(3).StaffCode, '0', partRow);
    else
      SetSungArpeggioSeventh(N(1).StaffCode, N(2).StaffCode, N(3).StaffCode, N(4).StaffCode, '0', partRow);
  } else if (targetPosition != 0) {
    result = targetPosition;
    // The target is matched to a live voice by staff code, and its syllable is the voice number
    // less one: voice 3 gives '2'.
    const int32_t target = N(targetPosition).StaffCode;
    // Only the chord's own voices name the sung note (a triad's fourth voice is a leftover).
    for (int32_t k = 1; k <= voices; ++k)
      if (LiveVoices[k].StaffCode == target) SetSungTargetNote(target, static_cast<char>('0' + k - 1), partRow);
  }

  PackActiveVoices();
  // Packing can change the slots, so the root is found again by pitch. Counting down lets the
  // lowest slot win when two voices share that pitch.
  for (int32_t k = 4; k >= 1; --k)
    if (PlayedVoices[k].Active && PlayedVoices[k].Pitch == rootVoice.Pitch) rootVoice.Number = k;
  SongNoteIndex = 0;
  // The octave moves changed only the pitch of this copy, so its staff code is brought up to date
  // before returning.
  rootVoice.StaffCode = SemitoneToStaffCode(rootVoice.Pitch);
  return result;
}
