#include "singing/sung_judging.h"

#include <algorithm>
#include <cmath>

#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "music/generator.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/song_player.h"

int32_t SungHitCount = 0;
int32_t HoldBlockCount = 0;
uint8_t AccompanimentHeld = 0;
int32_t PartStartBlock = 0;
int32_t AccompanimentBlockShift = 0;
int32_t HeardNoteIndex = -1;
int32_t HeardNoteFirstBlock = 0;

namespace {

// The song time in blocks less the held blocks, plus a lead of five blocks.
void ResumeAccompaniment(int32_t block) {
  AccompanimentHeld = 0;
  CurrentSongSoundIo().PlayFrom(kAccompanimentSource,
                                (block - AccompanimentBlockShift - HoldBlockCount + 5) * kCaptureBlockSamples);
}

int32_t LoudnessCode(int32_t peak, char dynamic) {
  switch (dynamic) {
    case 'L': return peak >= kLoudPeakLimit ? 2 : 1;
    case 'T': return peak <= kSoftPeakLimit ? 2 : 3;
    default:
      if (peak <= kSoftPeakLimit) return 1;
      return peak >= kLoudPeakLimit ? 3 : 2;
  }
}

SongEvent& NoteAt(int32_t i) { return SongNotes[i < 0 ? 0 : (i >= kSongTableSize ? kSongTableSize - 1 : i)]; }

}  // namespace

double HeardFrequency(int32_t block) {
  if (block < 0 || block >= kPitchCurveRows) return 0;
  if (block == 0 || block < HeardNoteFirstBlock || SongNoteIndex != HeardNoteIndex) {
    HeardNoteIndex = SongNoteIndex;
    HeardNoteFirstBlock = block;
  }
  const double own = BlockFrequency[block];
  if (!(own >= 10)) return own;
  double cents = 0;
  int32_t readings = 0;
  for (int32_t b = std::max(HeardNoteFirstBlock, block - kHeardBlocks + 1); b <= block; ++b) {
    if (!(BlockFrequency[b] >= 10)) continue;
    const double c = 1200 * std::log2(BlockFrequency[b] / own);
    if (std::fabs(c) > kHeardSpreadCents) continue;
    cents += c;
    ++readings;
  }
  return own * std::exp2(cents / readings / 1200);
}

int32_t PitchCode(double frequency, const SongEvent& note) {
  if (frequency > note.UpperFrequency) return 3;
  if (frequency < note.LowerFrequency || frequency < 10) return 1;
  return 2;
}

void JudgeSungPitchTick() {
  const int32_t B = SongBlockCounter;
  if (B < 0 || B >= kPitchCurveRows) return;
  SongEvent& N = NoteAt(SongNoteIndex);
  const SongEvent& M = NoteAt(SongNoteIndex + 1);

  // A rest is silence whatever was sung.
  if (N.Letter == 'r') {
    PitchPoints += 1;
    LoudnessPoints += 1;
    BlockLoudnessHit[B] = 2;
    return;
  }

  // A note started in the previous block: judged against the note that
  // started there. The song position has usually moved onto it already (the
  // block's timing step runs first, and this block starts after the onset);
  // otherwise it is the next note.
  if (B > 0 && OnsetTime[B - 1] != 0) {
    const SongEvent& started = N.PlayedAt == OnsetTime[B - 1] ? N : M;
    OnsetPitchHit[B - 1] = PitchCode(OnsetFrequency[B - 1], started);
    if (OnsetPitchHit[B - 1] == 2) {
      SungHitCount += 1;
      PitchPoints += 1;
    }
  }

  const int32_t code = PitchCode(HeardFrequency(B), N);
  BlockPitchHit[B] = code;
  if (LessonOptionsCells.WaitTillHit && SungHitCount < 5) {
    if (code != 2) {
      SungHitCount = 0;
      if (N.PlayedAt != -1 && N.PlayedAt + 200 < SongTimeMs) {
        // Hold: every later event moves one block on, and this note stays
        // overdue so the next missed block holds again.
        HoldBlockCount += 1;
        SongStartTime = Round(HoldBlockCount * 2048.0 / 44100.0 * 1000.0);
        N.PlayedAt = SongTimeMs - 200;
        if (LessonOptionsCells.PlayAccompaniment) {
          CurrentSongSoundIo().Pause(kAccompanimentSource);
          AccompanimentHeld = 1;
        }
      }
    } else {
      SungHitCount += 1;
      PitchPoints += 1;
      if (AccompanimentHeld) ResumeAccompaniment(B);
    }
  } else {
    if (AccompanimentHeld) ResumeAccompaniment(B);
    if (code == 2) {
      SungHitCount += 1;
      PitchPoints += 1;
    }
  }

  BlockLoudnessHit[B] = LoudnessCode(BlockPeak[B], N.ChordStyle);
  if (BlockLoudnessHit[B] == 2) LoudnessPoints += 1;
}

void RecordNoteOnsetLevel(int32_t base, int32_t level, int32_t offset) {
  SongEvent& N = NoteAt(SongNoteIndex);
  SongEvent& M = NoteAt(SongNoteIndex + 1);
  const double q = N.LengthMs / 4.0;
  const int32_t T = SongTimeMs;
  const int32_t p = base + offset;
  if (T >= M.StartMs - q + SongStartTime) {
    // The approach to the next note belongs to its start; a later peak of equal level wins.
    if (M.OnsetPeakLevel == 0) {
      M.OnsetPeakLevel = level <= 0 ? 1 : level;
      M.OnsetPeakPosition = p;
    } else if (M.OnsetPeakLevel <= level) {
      M.OnsetPeakLevel = level;
      M.OnsetPeakPosition = p;
    }
  } else if (T <= N.StartMs + q + SongStartTime) {
    if (N.OnsetPeakLevel < level) {
      N.OnsetPeakLevel = level;
      N.OnsetPeakPosition = p;
    }
  } else if (N.MidPeakLevel == 0) {
    N.MidPeakLevel = level <= 0 ? 1 : level;
    N.MidPeakPosition = p;
  } else if (N.MidPeakLevel < level) {
    N.MidPeakLevel = level;
    N.MidPeakPosition = p;
  }
}
