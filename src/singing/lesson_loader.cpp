// Index: file names; part variation (shuffle, renumbering, random pitches);
// intervals and last pitches; accompaniment; the load; next screen.
#include "singing/lesson_loader.h"

#include <vector>

#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "singing/block_analysis.h"
#include "music/chords.h"
#include "music/pitch.h"
#include "music/song_transpose.h"
#include "music/song_events.h"
#include "platform/paths.h"
#include "core/learner.h"
#include "core/screens.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/util.h"
#include "media/accompaniment_load.h"
#include "media/aiff_to_wav.h"
#include "media/media_export.h"
#include "media/midi_convert.h"

int32_t FirstSongPitch = 36;
int32_t ExercisePartCount = 0;

namespace {
constexpr int32_t kAccompanimentSource = 4;

// Pitch 0 is an A in this numbering, so the black keys leave 1, 4, 6, 9 or 11. The second modulo
// keeps a negative pitch in 0..11: -1 gives 11.
bool IsBlackKey(int32_t pitch) {
  const int32_t c = ((pitch % 12) + 12) % 12;
  return c == 1 || c == 4 || c == 6 || c == 9 || c == 11;
}

bool IsSyllableType(int32_t type) { return type == 3 || type == 0 || type == 5 || type == 6; }
}  // namespace

// ---- file names ----------------------------------------------------------------

LessonFileNames LessonFileNamesFor(int32_t lesson) {
  // From lesson 4 on the folder number is three below the lesson number: lesson 29 reads from
  // lesson26.
  LessonFileNames n;
  auto set = [&](const std::string& noteFolder, const std::string& otherFolder) {
    n.notes = DataFolder + noteFolder + "/ABC-Notes.txt";
    n.chords = DataFolder + otherFolder + "/ABC-Chords.txt";
    n.parts = DataFolder + otherFolder + "/ExerciseParts.txt";
  };
  if (lesson == 1 || lesson == 2) {
    set("Introduction", "Introduction");
  } else if (lesson >= 4 && lesson <= 9) {
    const std::string f = "Lesson" + std::to_string(lesson - 3);
    set(f, f);
  } else if (lesson == 10) {
    set("Lesson7", "lesson7");
  } else if (lesson >= 11 && lesson <= 29) {
    const std::string f = "lesson" + std::to_string(lesson - 3);
    set(f, f);
  }
  return n;
}

std::string AccompanimentWavName(const std::string& folder, int32_t tempo) {
  // The tempo is padded to three digits, so 96 gives A096_00_Accompaniment.wav and each tempo has
  // its own file.
  return DataFolder + folder + "\\" + "A" + std::to_string(tempo / 100) + std::to_string((tempo / 10) % 10) +
         std::to_string(tempo % 10) + "_" + "0" + "0" + "_Accompaniment.wav";
}

// ---- part variation ------------------------------------------------------------

namespace {

// Slurs and beams link notes by index, and tuplets and ties bind neighbours, so a part with one of
// them in its notes or in the chords at the same indexes keeps its order and pitches.
bool PartMayVary(const ExercisePart& part) {
  for (int32_t j = part.FirstNote; j <= part.LastNote; ++j) {
    for (const SongEvent* table : {&SongNotes[0], &SongChords[0]}) {
      const SongEvent& e = table[j];
      if (e.TupletKind != 0 || e.BeamGroup[0] != 0 || e.SlurState != 0 || e.TieState != 0) return false;
    }
  }
  return true;
}

// Deals the notes out in random order, then rebuilds times, score positions and count entries from
// the first slot on. A note takes its length and its run of count entries along, so while each run
// is above 0 the part refills just its own entries and those behind it stay valid.
// SongNotes[LastNote + 1] is read too, so a record must follow the part.
void ShufflePart(const ExercisePart& part) {
  const int32_t f = part.FirstNote;
  const int32_t n = part.LastNote - part.FirstNote;
  const SongEvent first = SongNotes[f];
  const int32_t b = first.BeatIndex;
  const CountEvent keptEntry = CountEventTable[b];

  struct WorkItem {
    SongEvent event;
    int32_t run;
  };
  std::vector<WorkItem> work;
  for (int32_t k = 0; k <= n; ++k) {
    const int32_t run = SongNotes[f + k + 1].BeatIndex - SongNotes[f + k].BeatIndex;
    work.push_back({SongNotes[f + k], run > 0 ? run : 1});
  }
  // The first note's item kind belongs to the opening of the part and returns to the head below;
  // cleared here, it does not travel with the note.
  work[0].event.ItemKind = 0;
  std::vector<int32_t> runs(static_cast<std::size_t>(n) + 1);
  for (int32_t k = 0; k <= n; ++k) {
    // The pool still holds n - k + 1 items, and a drawn one is removed, so each note comes out
    // exactly once.
    const int32_t r = RandomBelow(n - k + 1);
    SongNotes[f + k] = work[static_cast<std::size_t>(r)].event;
    runs[static_cast<std::size_t>(k)] = work[static_cast<std::size_t>(r)].run;
    work.erase(work.begin() + r);
  }

  SongEvent& head = SongNotes[f];
  head.ItemKind = first.ItemKind;
  head.StartUnits = first.StartUnits;
  head.BeatIndex = first.BeatIndex;
  head.CountSyllable = first.CountSyllable;
  head.ScoreX = first.ScoreX;
  // Sixteen units make a beat: at 500 ms per beat, 32 units start at 1000 ms.
  head.StartMs = Round(MsPerBeat * head.StartUnits / 16.0);
  CountEvent& entryB = CountEventTable[b];
  entryB.NoteIndex = keptEntry.NoteIndex;
  entryB.BarSpace = keptEntry.BarSpace;
  entryB.CountKind = keptEntry.CountKind;
  entryB.CountChar = keptEntry.CountChar;
  entryB.Position = keptEntry.Position;
  entryB.CountNumber = keptEntry.CountNumber;

  int32_t x = first.ScoreX;
  int32_t s = keptEntry.BarSpace;
  int32_t c = b;
  int32_t kind = keptEntry.CountKind;
  char countChar = keptEntry.CountChar;
  int32_t beat = keptEntry.CountNumber;
  double p = keptEntry.Position;
  const int32_t step = Round(16.0 / MeterUnit);
  // Prepares the kind and character of the next entry, so it runs after the current entry has
  // taken its own. Kinds go 1, 3, 2, 4 and back to 1, read as "1 e + a". beat counts from 0: with
  // MeterBeats 4, beat 3 is followed by beat 0 and the character '1'.
  auto moveOn = [&](CountEvent& entry, int32_t stop) {
    switch (kind) {
      case 1:
        entry.CountNumber = beat;
        kind = 3;
        countChar = 'e';
        break;
      case 3:
        kind = 2;
        countChar = '+';
        break;
      case 2:
        kind = 4;
        countChar = 'a';
        break;
      case 4:
        kind = 1;
        beat = (beat + 1) % MeterBeats;
        countChar = static_cast<char>('1' + beat);
        break;
      default:
        StopProgram(0, stop);
    }
  };
  for (int32_t k = 0; k <= n; ++k) {
    SongEvent& e = SongNotes[f + k];
    if (k > 0) {
      const SongEvent& prev = SongNotes[f + k - 1];
      e.StartUnits = prev.StartUnits + prev.LengthUnits;
      e.StartMs = Round(MsPerBeat * e.StartUnits / 16.0);
      e.ScoreX = x;
      e.BeatIndex = c;
      // Added after the note has taken x, so a bar's space moves the notes that follow and not
      // this one.
      x += BarKindSpace(e.ItemKind);
      s += BarKindSpace(e.ItemKind);
    }
    if (c >= kCountTableSize) return;
    CountEvent& entry = CountEventTable[c];
    entry.NoteIndex = keptEntry.NoteIndex + k;
    entry.NoteStarts = 1;
    entry.InTuplet = 0;
    entry.HasBar = e.ItemKind != 0;
    entry.BarSpace = e.ItemKind != 0 ? s : 0;
    entry.ScoreX = e.ScoreX;
    entry.CountKind = kind;
    entry.CountChar = countChar;
    moveOn(entry, kStopLoaderCountKind);
    entry.Position = p;
    entry.TimeMs = Round(MsPerBeat * p / 16.0);
    ++c;
    p += step;
    // A run of 3 has its starting entry above and two more here, which name the same note but
    // carry no start and no bar.
    for (int32_t r = 1; r < runs[static_cast<std::size_t>(k)]; ++r) {
      if (c >= kCountTableSize) return;
      CountEvent& further = CountEventTable[c];
      further.NoteIndex = keptEntry.NoteIndex + k;
      further.NoteStarts = 0;
      further.HasBar = 0;
      further.BarSpace = 0;
      further.InTuplet = 0;
      further.ScoreX = e.ScoreX;
      further.CountKind = kind;
      further.CountChar = countChar;
      further.CountNumber = beat;
      moveOn(further, kStopLoaderCountKindFurther);
      further.Position = p;
      further.TimeMs = Round(MsPerBeat * p / 16.0);
      CountEventTable[c - 1].GapMs = further.TimeMs - CountEventTable[c - 1].TimeMs;
      ++c;
      p += step;
    }
  }
}

// A random pitch of the part's range; white keys only in mode 2.
int32_t DrawPartPitch(int32_t mode, int32_t lo, int32_t hi) {
  // Both ends can be drawn. In mode 2 a black key moves to the white key above, or below at the
  // top of the range: in 36..40, 37 becomes 38 and 40 becomes 39.
  int32_t p = lo + RandomBelow(hi - lo + 1);
  if (mode == 2 && IsBlackKey(p)) p = p < hi ? p + 1 : p - 1;
  return p < 0 ? 0 : p;
}

void RandomPartPitches(const ExercisePart& part) {
  int32_t lo = part.LowNote;
  int32_t hi = part.HighNote;
  // Twelve pitches make an octave: a part of 36..48 is drawn from 12..24 for tessitura 1 and
  // 24..36 for 2.
  if (CurrentTessitura == 1) {
    lo -= 24;
    hi -= 24;
  } else if (CurrentTessitura == 2) {
    lo -= 12;
    hi -= 12;
  }
  // Pitches below 0 have no frequency: the range stays at 0 and above.
  if (lo < 0) lo = 0;
  if (hi < 0) hi = 0;
  for (int32_t j = part.FirstNote; j <= part.LastNote; ++j) {
    int32_t p = DrawPartPitch(part.Mode, lo, hi);
    // Up to three more draws try to avoid repeating the note before, even one from the part
    // before; if the last draw matches too, it stays. With a single pitch to choose from, drawing
    // again is pointless.
    if (j > 0 && hi != lo)
      for (int32_t t = 0; t < 3; ++t)
        if (SongNotes[j - 1].Pitch == p) p = DrawPartPitch(part.Mode, lo, hi);
    SongEvent& e = SongNotes[j];
    e.Pitch = p;
    e.StaffCode = SemitoneToStaffCode(p);
    SetSongNoteSpelling(j, e.StaffCode);
    SetSongNoteFrequencyWindow(j);
    if (IsSyllableType(CurrentExerciseType)) e.Syllable = IntervalSyllable(p, e.WrittenStaffCode < e.StaffCode);
    if (NoteCount == ChordCount) SetChordSymbolFromNote(j);
  }
}

// ---- intervals and last pitches ------------------------------------------------

void ApplyPartTransposition(const ExercisePart& part) {
  // Codes come in threes around a distance d: 3d - 1 gives d, 3d gives -d, and 3d + 1 picks the
  // sign at random. So 5 gives 2, 6 gives -2 and 7 gives either, up to 37 for 12. Code 1 gives 0,
  // and codes outside 1..37 set no interval.
  const int32_t code = part.Transposition;
  if (code >= 1 && code <= 37) {
    for (int32_t j = part.FirstNote + 1; j <= part.LastNote; j += 2) {
      if (code == 1)
        SetIntervalNote(j, 0);
      else if ((code + 1) % 3 == 0)
        SetIntervalNote(j, (code + 1) / 3);
      else if (code % 3 == 0)
        SetIntervalNote(j, -(code / 3));
      else
        SetIntervalNote(j, RandomBelow(2) == 0 ? (code - 1) / 3 : -((code - 1) / 3));
    }
  }
  if (code != 0 && NoteCount == ChordCount)
    for (int32_t j = part.FirstNote; j <= part.LastNote; ++j) SetChordSymbolFromNote(j);
}

int32_t PartLastPitch(const ExercisePart& part) {
  // Searches from the end past rests and pitch 0; a part with nothing else reports 36.
  for (int32_t j = part.LastNote; j >= part.FirstNote; --j)
    if (SongNotes[j].Letter != 'r' && SongNotes[j].Pitch != 0) return SongNotes[j].Pitch;
  return 36;
}

void CheckAl(int32_t stop) {
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stop);
}

// OpenAL refuses to change the buffer of a playing source and to refill a buffer that is still
// attached, so the source is stopped first and then emptied before a load begins.
void DetachAccompaniment(int32_t stopStop, int32_t detachStop) {
  alSourceStop(Sources[kAccompanimentSource]);
  CheckAl(stopStop);
  alSourcei(Sources[kAccompanimentSource], AL_BUFFER, 0);
  CheckAl(detachStop);
}

}  // namespace

// ---- the load --------------------------------------------------------------------

void LoadLessonFiles() {
  const LessonFileNames names = LessonFileNamesFor(CurrentLesson);
  SongPitchWindowCents = LessonOptionsCells.PitchSensitivity;
  ReadAbcFile(names.notes, AbcNoteEvents, kAbcEventCapacity, AbcNoteCount, CountEventTable, kCountCapacity,
              CountEventCount, CurrentKey, MeterBeats, MeterUnit, LessonOptionsCells.Tempo, PickupUnits, SongTitle,
              SongComposer, SongSource);
  BuildSongNotes();
  ReadAbcChordFile(names.chords, AbcChordEvents, kAbcEventCapacity, ChordCount);
  BuildSongChords();
  double cents = 1.0;
  ReadExerciseParts(names.parts, ExercisePartCount, cents);

  // MsPerBeat cancels out, so a beat is 71.4 pixels times CentsSetting wide at any tempo. At 500
  // ms per beat and a setting of 1 this is 0.1428 pixels per ms, and 1280 pixels span 8964 ms.
  PixelsPerMs = static_cast<float>((2100.0 / MsPerBeat) * 0.034 * CentsSetting);
  VisibleSpanMs = PixelsPerMs > 0 ? Round(1280.0 / PixelsPerMs) : 0;
  switch (CurrentKey) {
    case 2: case 4: case 5: case 7: case 9: case 11: case 13: PreferFlats = 1; break;
    default: PreferFlats = 0; break;
  }

  // Mode 0 keeps a part as written. The shuffle moves whole notes, so new pitches are drawn after
  // it, and transposition waits for the next pass to work on the result.
  for (int32_t i = 0; i <= ExercisePartCount; ++i) {
    const ExercisePart& part = ExerciseParts[i];
    if (part.Mode == 0 || !PartMayVary(part)) continue;
    ShufflePart(part);
    if (part.Mode == 2 || part.Mode == 3) RandomPartPitches(part);
  }
  for (int32_t i = 0; i <= ExercisePartCount; ++i) {
    ApplyPartTransposition(ExerciseParts[i]);
    ExerciseParts[i].LastPitch = PartLastPitch(ExerciseParts[i]);
  }
  for (int32_t i = 0; i < ExercisePartCount; ++i) {
    const ExercisePart& part = ExerciseParts[i];
    for (int32_t j = part.FirstNote; j <= part.LastNote; ++j) {
      // Of notes 4..7, type 5 hides 5, 6 and 7 and leaves the first to be seen; type 6 hides 4, 5
      // and 6 and leaves the last.
      if (CurrentExerciseType == 5 && j > part.FirstNote) SongNotes[j].Hidden = 1;
      if (CurrentExerciseType == 6 && j < part.LastNote) SongNotes[j].Hidden = 1;
    }
  }

  // Copied after all variation, so the copies hold the song as dealt for this load and not as the
  // files have it. The notes and chords include their end records at NoteCount and ChordCount.
  for (int32_t i = 0; i <= NoteCount; ++i) LoadedSongNotes[i] = SongNotes[i];
  for (int32_t i = 0; i <= ChordCount; ++i) LoadedSongChords[i] = SongChords[i];
  for (int32_t i = 0; i < CountEventCount; ++i) LoadedCountEvents[i] = CountEventTable[i];

  if (CurrentLesson == 1 || CurrentLesson == 2) {
    if (LessonOptionTable[CurrentLesson].Tempo != LessonOptionsCells.Tempo) StopProgram(0, kStopLoaderTempo);
  } else {
    LoadedTempo = LessonOptionsCells.Tempo;
  }
}

void LoadLessonAccompaniment() {
  // A load still running for the lesson before is finished before the buffer is touched again.
  AwaitAccompaniment();
  const std::string folder = LessonFolderNames[CurrentLesson];
  if (CurrentLesson == 29) {
    // This WAV has no tempo in its name and serves lesson 29 at any tempo; when it does not exist,
    // the tempo-named WAV below is used.
    const std::string ready = DataFolder + "lesson" + std::to_string(26) + "/WaveAccompaniment.wav";
    if (ready.size() > 2047) StopProgram(0, kStopLoaderReadyName);
    if (FileExists(ResolvePath(ready))) {
      DetachAccompaniment(kStopLoaderReadyStop, kStopLoaderReadyDetach);
      StartAccompanimentLoad(ready, SampleBuffers[kAccompanimentBuffer], Sources[kAccompanimentSource],
                             kStopLoaderReadyLoad);
      return;
    }
  }
  DetachAccompaniment(kStopLoaderStop, kStopLoaderDetach);
  const std::string wav = AccompanimentWavName(folder, LessonOptionsCells.Tempo);
  if (wav.size() > 2047) StopProgram(0, kStopLoaderWavName);
  // The WAV is a cache: one that is damaged is built again from the MIDI file.
  int32_t loadStop = kStopLoaderWavLoad;
  if (!WavCacheUsable(wav)) {
    const std::string base = DataFolder + folder + "\\";
    // Each step reads the file written by the one before, and the tempo must be set before the
    // MIDI conversion that applies it. Only the final WAV has the tempo in its name.
    SetMidiTransposeAndTempo(0, MsPerBeat);
    ConvertMidiFile(base + "Accompaniment.mid", base + "ConvAccompaniment.mid");
    RunQtExport(base + "ConvAccompaniment.mid", base + "Accompaniment.aif");
    ConvertAiffToWav(base + "Accompaniment.aif", wav);
    loadStop = kStopLoaderConvertedLoad;
  }
  // Megabytes of sound: read and buffered on a worker while the lesson
  // starts; the source gets them where the accompaniment is first needed.
  StartAccompanimentLoad(wav, SampleBuffers[kAccompanimentBuffer], Sources[kAccompanimentSource], loadStop);
}

void LessonLoaderNextScreen() {
  if (!SkipLessonIntro) {
    ScreenState = ScreenLessonOverview;
    return;
  }
  if (CurrentLesson == 1) {
    ScreenState = ScreenIntroLesson;
  } else if (CurrentLesson == 2) {
    ScreenState = ScreenChordsIntroLesson;
  } else if (IsDirectStartLesson(CurrentLesson)) {
    ScreenState = LessonScreenState(CurrentLesson);
  } else {
    ScreenState = ScreenExerciseOptions;
  }
}

void LessonLoaderDisplay() {
  LoadLessonFiles();
  LoadLessonAccompaniment();
  // Searched after the load, because shuffling and drawing can change which pitch comes first. 36
  // remains when the song has only rests or pitch 0.
  FirstSongPitch = 36;
  for (int32_t i = 0; i < NoteCount; ++i)
    if (SongNotes[i].Letter != 'r' && SongNotes[i].Pitch != 0) {
      FirstSongPitch = SongNotes[i].Pitch;
      break;
    }
  ScoreStartX = ScoreStartXForKey(CurrentKey);
  TimeSignatureX = ScoreStartX - 60;
  for (int32_t i = 0; i <= 6462; ++i) {
    OnsetTime[i] = 0;
    OnsetFrequency[i] = 0;
    OnsetStaffPosition[i] = 0;
  }
  LoadBuiltInLessonNotes();
  LessonLoaderNextScreen();
}
