/*
 * Runs through a take's stored block rows from block 0 and rebuilds the points, the song position
 * and the hold shift. JudgeUpTo resets the position, then for each block sets JudgedBlock and
 * JudgedBlockTimeMs, moves the tracks, judges the pitch, closes a finished part and steps the page
 * turn. The order matters: the judging reads the note StepTracks has just moved to, and the steps
 * hand results on through global cells. The full re-judging and the seek share this loop.
 */
#include "singing/replay_judging.h"

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "music/generator.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/capture.h"
#include "singing/pitch_detect.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"

int32_t JudgedBlock = 0;
int32_t JudgedBlockTimeMs = 0;
int32_t ReplayPitchHit[kPitchCurveRows] = {};
int32_t ReplayOnsetPitchHit[kPitchCurveRows] = {};
int32_t ReplayPartIndex = 0;
int32_t ReplayAnalysisIndex = 0;
int32_t PausedClock = 0;
int32_t PausedNoteTrackIndex = 0;
int32_t PausedChordTrackIndex = 0;

namespace {

// One block is 2048 samples at 44100 Hz, so block 100 starts at Round(4643.99) = 4644 ms.
constexpr double kBlockMs = 46.439909297052154;
// The last start of a 4096-sample window inside RecordingBuffer.
constexpr int32_t kLastWindowStart = 13221808;

SongEvent& NoteAt(int32_t i) { return SongNotes[i < 0 ? 0 : (i >= kSongTableSize ? kSongTableSize - 1 : i)]; }

void LoadCurrentPart(int32_t part) {
  const ExercisePart& p = ExerciseParts[part < 0 ? 0 : (part > kMaxExerciseParts ? kMaxExerciseParts : part)];
  CurrentPartFirst = p.FirstNote;
  CurrentPartLast = p.LastNote;
  CurrentBaseNote = p.BaseNote;
  CurrentRandomNote = p.RandomNote;
}

// A PlayedAt of -1 marks an event that has not started. The loops include the entry at the count
// itself, so the end entry is reset too.
void ResetSongPosition(int32_t lastBlock) {
  SongBlockCounter = lastBlock;
  for (int32_t i = 0; i <= CountEventCount && i < kCountTableSize; ++i) CountEventTable[i].PlayedAt = -1;
  for (int32_t i = 0; i <= NoteCount && i < kSongTableSize; ++i) SongNotes[i].PlayedAt = -1;
  for (int32_t i = 0; i <= ChordCount && i < kSongTableSize; ++i) SongChords[i].PlayedAt = -1;
  SungHitCount = SongStartTime = HoldBlockCount = 0;
  NoteTrackIndex = ChordTrackIndex = CountTrackIndex = 0;
  ConsumedSampleCount = ReplayAnalysisIndex = 0;
  SongNoteIndex = SongChordIndex = 0;
  PitchPointsAtNoteStart = PartAtNoteStart = 0;
  PitchPoints = RhythmPoints = NoteOkPoints = LoudnessPoints = 0;
  ReplayPartIndex = 0;
  LoadCurrentPart(0);
  ScoreScrollOrigin = ScoreViewTime = 0;
  PageTurnRunning = PageTurnGrowing = 0;
  FirstVisibleNote = 0;
}

// The song's position moves on to the judged time: the tracks' events due by
// then (at most one of each per block) and the note and chord boundaries.
void StepTracks(bool seek) {
  const int32_t t = JudgedBlockTimeMs;
  SongEvent& note = NoteAt(NoteTrackIndex);
  if (note.PlayedAt == -1 && note.StartMs + SongStartTime <= t) {
    note.PlayedAt = note.StartMs + SongStartTime;
    ++NoteTrackIndex;
  }
  if (seek) {
    SongEvent& chord = SongChords[ChordTrackIndex < 0 ? 0 : (ChordTrackIndex >= kSongTableSize ? kSongTableSize - 1 : ChordTrackIndex)];
    if (chord.PlayedAt == -1 && chord.StartMs + SongStartTime <= t) {
      chord.PlayedAt = t;
      ++ChordTrackIndex;
    }
    CountEvent& count = CountEventTable[CountTrackIndex < 0 ? 0 : (CountTrackIndex >= kCountTableSize ? kCountTableSize - 1 : CountTrackIndex)];
    if (count.PlayedAt == -1 && count.TimeMs + SongStartTime <= t) {
      count.PlayedAt = count.TimeMs + SongStartTime;
      ++CountTrackIndex;
    }
  }
  // A Skip is pressed between blocks and marks the block analysed last: it
  // takes effect from the next block on, before that block's note boundary.
  const int32_t skipped = JudgedBlock - 1;
  // Six is past the limit of 5 below which JudgeReplayPlayerPitch can hold the song, so the
  // skipped note no longer waits.
  if (skipped >= 0 && skipped < kSkipMarkCount && SkipMarks[skipped]) SungHitCount = 6;

  const int32_t i = SongNoteIndex;
  // The next note's start, moved by the holds so far, ends the current one. With a start of 1000
  // ms and a shift of 93 ms, block 23 (1068 ms) is too early and block 24 (1115 ms) moves on.
  if (i >= 0 && i + 1 < kSongTableSize && SongNotes[i + 1].StartMs + SongStartTime <= t) {
    SongEvent& n = SongNotes[i];
    // Keeps the shift in force as the note is passed, since later holds change SongStartTime.
    n.PassedStartTime = SongStartTime;
    // A note needs at least six pitch points to count; with fewer it clears NoRepeat, which
    // StepPart reads at the part's end.
    if (PitchPoints > PitchPointsAtNoteStart + 5)
      NoteOkPoints += 1;
    else
      ExerciseParts[ReplayPartIndex].NoRepeat = 0;
    RhythmPoints += TimingPoints(n);
    SungHitCount = 0;
    PitchPointsAtNoteStart = PitchPoints;
    ++SongNoteIndex;
    if (SongNoteIndex > NoteCount) StopProgram(0, 9266);
  }
  if (seek) {
    const int32_t c = SongChordIndex;
    if (c >= 0 && c + 1 < kSongTableSize && SongChords[c + 1].StartMs + SongStartTime <= t) {
      SongChords[c].PassedStartTime = SongStartTime;
      ++SongChordIndex;
    }
  }
}

// The end of the running part: the repeat bookkeeping and the next part.
void StepPart(int32_t k) {
  const SongEvent& last = NoteAt(CurrentPartLast);
  const int32_t nextBlockEnd = Round((ConsumedSampleCount + 2048) / 44100.0 * 1000.0);
  // ConsumedSampleCount already includes block k, so this looks one block ahead. For a last note
  // ending at 2000 ms the part closes once the next block's end reaches 1953.56 ms: not at block
  // 40 (1950 ms) but at block 41 (1997 ms).
  if (last.StartMs + last.LengthMs + SongStartTime - kBlockMs > nextBlockEnd) return;
  ExercisePart& part = ExerciseParts[ReplayPartIndex];
  if (LessonOptionsCells.RepeatPartOnMiss && part.NoRepeat == 0) AccompanimentBlockShift = k - PartStartBlock;
  PartStartBlock = k + 1;
  if (part.Kind != 9 && ReplayPartIndex < kMaxExerciseParts) {
    ++ReplayPartIndex;
    LoadCurrentPart(ReplayPartIndex);
    ExerciseParts[ReplayPartIndex].NoRepeat = 1;
  }
}

void JudgeUpTo(int32_t lastBlock, bool seek, void (*afterBlock)()) {
  if (lastBlock < 0) lastBlock = 0;
  if (lastBlock >= kPitchCurveRows) lastBlock = kPitchCurveRows - 1;
  ResetSongPosition(lastBlock);
  int32_t peak = 0, peakPosition = 0;
  int16_t offset = 0;
  double levelSum = 0;
  for (int32_t k = 0; k <= SongBlockCounter; ++k) {
    JudgedBlock = k;
    JudgedBlockTimeMs = Round(k * kBlockMs);
    StepTracks(seek);
    StartReplayScorePageTurn();
    if (seek) SmoothCaptureWindow(ReplayAnalysisIndex, SmoothedWindow, peak, peakPosition, offset, levelSum);
    BlockStaffPosition[k] = FrequencyToStaffPosition(BlockFrequency[k]);
    ConsumedSampleCount += kCaptureBlockSamples;
    ReplayAnalysisIndex = ReplayAnalysisIndex < kLastWindowStart ? ReplayAnalysisIndex + kCaptureBlockSamples : 0;
    JudgeReplayPlayerPitch();
    StepPart(k);
    StepReplayScorePageTurn();
    if (afterBlock != nullptr) afterBlock();
  }
  // Leaves the clocks at the end of the last judged block. AudioClock must be set before the final
  // page turn step, which would otherwise run on the old time.
  BlockStartSample = ConsumedSampleCount;
  SongTimeMs = Round(ConsumedSampleCount / 44100.0 * 1000.0);
  AudioClock = SongTimeMs;
  PausedClock = SongTimeMs;
  PausedNoteTrackIndex = NoteTrackIndex;
  PausedChordTrackIndex = ChordTrackIndex;
  StepScorePageTurn();
}

}  // namespace

void JudgeReplayPlayerPitch() {
  const int32_t k = JudgedBlock;
  if (k < 0 || k >= kPitchCurveRows) return;
  const int32_t t = JudgedBlockTimeMs;
  SongEvent& N = NoteAt(SongNoteIndex);
  const SongEvent& M = NoteAt(SongNoteIndex + 1);
  // An 'r' note earns both points in each block and returns early, so it can neither hold the song
  // nor set a hit.
  if (N.Letter == 'r') {
    PitchPoints += 1;
    LoudnessPoints += 1;
    return;
  }
  // The onset of the previous block, against the note that started there
  // (as the take judged it: the song has usually moved onto it already).
  if (k > 0 && OnsetTime[k - 1] != 0) {
    const SongEvent& started = N.PlayedAt == OnsetTime[k - 1] ? N : M;
    ReplayOnsetPitchHit[k - 1] = PitchCode(OnsetFrequency[k - 1], started);
    if (ReplayOnsetPitchHit[k - 1] == 2) PitchPoints += 1;
  }
  // The hold follows the take's own hits (its onsets counted as the take
  // counted them), so the song is held exactly where it was held.
  if (k > 0 && OnsetTime[k - 1] != 0 && OnsetPitchHit[k - 1] == 2) SungHitCount += 1;
  const bool hit = BlockPitchHit[k] == 2;
  if (LessonOptionsCells.WaitTillHit && SungHitCount < 5) {
    if (hit) {
      SungHitCount += 1;
    } else {
      // A missed block takes the count back to 0, so the five hits that release the note must come
      // without a miss between them.
      SungHitCount = 0;
      if (N.PlayedAt != -1 && N.PlayedAt + 200 < t) {
        HoldBlockCount += 1;
        // The shift is worked out from the block count, not summed, so rounding does not build up:
        // three held blocks give Round(139.32) = 139 ms, not 3 * 46. Setting PlayedAt to t - 200
        // lets the next missed block pass the 200 ms test again.
        SongStartTime = Round(HoldBlockCount * 2048.0 / 44100.0 * 1000.0);
        N.PlayedAt = t - 200;
      }
    }
  } else if (hit) {
    SungHitCount += 1;
  }
  ReplayPitchHit[k] = PitchCode(HeardFrequency(k), N);
  if (ReplayPitchHit[k] == 2) PitchPoints += 1;
  const int32_t p = BlockPeak[k];
  // The limits themselves belong to 'L' and 'T': a peak equal to kSoftPeakLimit scores for 'T' but
  // not in the default case, which needs a peak strictly between the two.
  switch (N.ChordStyle) {
    case 'L': LoudnessPoints += p >= kLoudPeakLimit; break;
    case 'T': LoudnessPoints += p <= kSoftPeakLimit; break;
    default: LoudnessPoints += p > kSoftPeakLimit && p < kLoudPeakLimit; break;
  }
}

void StartReplayScorePageTurn() {
  // The page turn runs on AudioClock, so the judged time is lent to it for the call and the real
  // value put back.
  const int32_t clock = AudioClock;
  AudioClock = JudgedBlockTimeMs;
  StartScorePageTurn();
  AudioClock = clock;
}

void StepReplayScorePageTurn() {
  const int32_t clock = AudioClock;
  AudioClock = JudgedBlockTimeMs;
  StepScorePageTurn();
  AudioClock = clock;
}

void ReanalyseReplayRecording() {
  // JudgeUpTo has left AudioClock at the take's end, which is the time this page turn starts from.
  JudgeUpTo(RecordedBlockCount, false, nullptr);
  StartScorePageTurn();
}

void SeekReplayRecording(int32_t lastBlock, void (*afterBlock)()) { JudgeUpTo(lastBlock, true, afterBlock); }
