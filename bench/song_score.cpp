// How long the song score takes to work out one frame of a full song and
// take: every piece walks the note table (5010 notes) or the blocks (6464)
// from the start on each 46 ms tick. The drawing itself is not measured.
#include <chrono>
#include <cstdio>

#include "music/abc_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "music/generator.h"
#include "singing/block_analysis.h"
#include "singing/count_curve.h"
#include "singing/replay_judging.h"
#include "singing/song_player.h"
#include "singing/song_score_pieces.h"
#include "singing/take_cells.h"

int main() {
  PixelsPerMs = 0.0714f;
  VisibleSpanMs = 17927;
  NoteCount = kSongTableSize - 1;
  for (int32_t i = 0; i <= NoteCount; ++i) {
    SongEvent& e = SongNotes[i];
    e.StartMs = 250 * i;
    e.Letter = i % 9 == 8 ? 'r' : 'c';
    e.WrittenStaffCode = e.StaffCode = 200 + 10 * (i % 5);
    e.LengthUnits = 8;
    e.ItemKind = i % 8 == 0;
    e.Mark = i % 7 == 0 ? '^' : ' ';
    e.ChordStyle = i % 11 == 0 ? 'L' : ' ';
    e.Syllable = "la";
    const int32_t first = i - i % 4;
    e.BeamGroup[0] = i % 4 == 0 ? 1 : i % 4 == 3 ? 7 : 3;
    e.BeamGroup[1] = first, e.BeamGroup[2] = first + 3, e.BeamGroup[3] = first + 2;
  }
  // The take stands half way through the song.
  SongNoteIndex = NoteCount / 2;
  for (int32_t i = 0; i < SongNoteIndex; ++i) SongNotes[i].PlayedAt = SongNotes[i].StartMs;
  ScoreViewTime = ScoreScrollOrigin = SongNotes[SongNoteIndex - 20].StartMs;
  SongBlockCounter = kPitchCurveRows - 1;
  SongTimeMs = 1 << 30;
  for (int32_t b = 0; b < kPitchCurveRows; ++b) {
    BlockTimeMs[b] = ScoreViewTime - 100000 + b * 46;  // two thirds of them in the view
    BlockStaffPosition[b] = 70.0f + b % 7;
    BlockLevel[b] = 5;
    BlockPeak[b] = 9000;
    BlockLoudnessHit[b] = 2;
    ReplayPitchHit[b] = 2;
  }
  LessonOptionsCells.PitchProgression = LessonOptionsCells.AmplitudeProgression = LessonOptionsCells.OnBeatHints =
      LessonOptionsCells.CountingHints = 1;
  const int runs = 100;
  std::size_t items = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < runs; ++r) {
    const int32_t k = SongNoteIndex + 1;
    items += BuildSongNoteRow(false).size() + BuildBeamedNotes(k, false).size() + BuildBarLines(k).size() +
             BuildAccidentals(k, false).size() + BuildNoteMarks(k, false).size() + BuildSlurs(k, false).size() +
             BuildSongSyllables(k, false).size() + BuildScorePitchCurve().size() + BuildLoudnessGraph().size() +
             BuildOnBeatHints().size();
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("song score pieces of one frame (%d notes, %d blocks): %.3f ms (%zu items)\n", NoteCount,
              kPitchCurveRows, took.count() / runs, items / runs);
  return 0;
}
