/*
 * Puts the global cells of the singing code into a known state, so that a take does not depend on
 * what ran before it. ResetPlainTakeOptions sets the options and closes lists and edits, while
 * StartSongCells rewinds clocks, tracks, points and the marks in the song tables. The tables,
 * their counts and PixelsPerMs must be set before StartSongCells, which reads them.
 */
#include "support/singing_fixture.h"

#include "course/score_scale.h"
#include "music/abc_reader.h"
#include "music/generator.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"

namespace testsupport {

void ResetPlainTakeOptions() {
  LessonOptionsCells.NoteAssistance = 0;
  LessonOptionsCells.WaitTillHit = 0;
  LessonOptionsCells.RepeatPartOnMiss = 0;
  LessonOptionsCells.PlayAccompaniment = 0;
  LessonOptionsCells.BeatClicks = 0;
  LessonOptionsCells.SongPartVoice = 0;
  LessonOptionsCells.PlayGuitarChords = 0;
  SongPitchWindowCents = 50;
  EventDue = 0;
  ListOpen = 0;
  OpenListId = 0;
  EditFieldCode = 0;
  EditingActive = 0;
  ClearAlertLines();
}

void StartSongCells() {
  NoteTrackIndex = ChordTrackIndex = CountTrackIndex = 0;
  SongStartTime = SongNoteIndex = SongChordIndex = SongTimeMs = ConsumedSampleCount = AudioClock = 0;
  SungHitCount = HoldBlockCount = 0;
  NextCountTime = NextNoteTime = NextChordTime = 0;
  SoundingNoteSample = SoundingChordSample = SoundingClick = 0;
  SongBlockCounter = -1;
  CountOffBeat = 0;
  PitchPoints = LoudnessPoints = NoteOkPoints = RhythmPoints = 0;
  PitchPointsAtNoteStart = PartAtNoteStart = 0;
  AccompanimentHeld = 0;
  PageTurnRunning = PageTurnGrowing = 0;
  PageTurnOffsetMs = ScoreViewTime = ScoreScrollOrigin = FirstVisibleNote = 0;
  // The time in which 700 pixels pass, and a fifth of it below: at 2 pixels per ms that is 350 ms
  // and 70 ms. A scale of zero gives 0 instead of a division by zero.
  PageTurnSpanMs = PixelsPerMs > 0 ? Round(700 / PixelsPerMs) : 0;
  PageTurnPhaseMs = Round(PageTurnSpanMs / 5.0);
  // Every event is to be played again, and the notes' peaks are new.
  for (int32_t i = 0; i <= NoteCount; ++i) {
    // The loop includes index NoteCount, the entry after the last note, whose start marks the
    // song's end.
    SongEvent& e = SongNotes[i];
    e.PlayedAt = -1;
    e.PassedStartTime = e.OnsetPeakPosition = e.OnsetPeakLevel = e.MidPeakLevel = 0;
  }
  for (int32_t i = 0; i <= ChordCount; ++i) SongChords[i].PlayedAt = -1;
  for (int32_t i = 0; i <= CountEventCount; ++i) CountEventTable[i].PlayedAt = -1;
  for (int32_t b = 0; b < kPitchCurveRows; ++b) {
    OnsetTime[b] = 0;
    BlockPitchHit[b] = BlockLoudnessHit[b] = OnsetPitchHit[b] = 0;
  }
}

}  // namespace testsupport
