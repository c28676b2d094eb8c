#include "singing/block_analysis.h"

#include <cmath>
#include <cstring>

#include "music/song_events.h"
#include "music/generator.h"
#include "core/timer.h"
#include "singing/pitch_detect.h"
#include "singing/take_cells.h"

double BlockFrequency[kPitchCurveRows] = {};
float BlockStaffPosition[kPitchCurveRows] = {};
int32_t BlockLevel[kPitchCurveRows] = {};
int32_t BlockTimeMs[kPitchCurveRows] = {};
int32_t BlockPeak[kPitchCurveRows] = {};
int32_t BlockPeakPosition[kPitchCurveRows] = {};
int32_t BlockScoreX[kPitchCurveRows] = {};
int32_t BlockPitchHit[kPitchCurveRows] = {};
int32_t BlockLoudnessHit[kPitchCurveRows] = {};
int32_t OnsetTime[kPitchCurveRows] = {};
double OnsetFrequency[kPitchCurveRows] = {};
float OnsetStaffPosition[kPitchCurveRows] = {};
int32_t OnsetPitchHit[kPitchCurveRows] = {};

BlockJudges BlockAnalysisJudges;

namespace {

// Segments between natural notes: from, base, units per octave.
struct StaffSegment {
  double From;
  double Base;
  double UnitsPerOctave;
};
constexpr StaffSegment kStaffSegments[19] = {
    {55, 0, 60},          {61.7354, 10, 120},   {65.4064, 20, 60},   {82.4069, 40, 120},  {87.3071, 50, 60},
    {123.4708, 80, 120},  {130.8128, 90, 60},   {164.8138, 110, 120}, {174.6141, 120, 60}, {246.9416, 150, 120},
    {261.6256, 160, 60},  {329.6276, 180, 120}, {349.2282, 190, 60}, {493.8833, 220, 120}, {523.2511, 230, 60},
    {659.2551, 250, 120}, {698.4564, 260, 60},  {987.7666, 290, 120}, {1046.5022, 300, 60},
};
constexpr double kStaffTop = 1318.5102;

// The last window that fits before the ring's end: once it is analysed the
// analysis restarts at the buffer's start, with the block just stored as the
// block before its first window, so every window holds two consecutive blocks.
constexpr int32_t kLastAnalysisWindow = kRecordingRingEnd - 2 * kCaptureBlockSamples;

// A take's last block holds silence after the take's end (the capture's
// fill). A window that ends in it compared the sound with silence (hum there
// was read as a note, 60 Hz hum as itself): it is read from the samples that
// end with the block's sound instead, where the buffer holds them. How far
// back that lies; 0 for a window that ends in sound.
constexpr int32_t kSilentRun = 32;
int32_t SilentEnd(int32_t start) {
  const int16_t* end = RecordingBuffer + start + kPitchWindowSize;
  int32_t silent = 0;
  while (silent < kCaptureBlockSamples && end[-1 - silent] == 0) ++silent;
  return silent >= kSilentRun && silent <= start ? silent : 0;
}

void MeasureWindow(TakeCells& take, int32_t start) {
  SmoothCaptureWindow(start, SmoothedWindow, take.WindowPeak, take.WindowPeakPosition, take.WindowOffset,
                      take.WindowLevelSum);
  DetectPitchPeriods(PitchDetection, SmoothedWindow, take.DetectedFrequency, take.WindowLevelSum, take.WindowPeak,
                     take.WindowPeakPosition, take.WindowOffset, take.DetectedPeriod);
}

}  // namespace

float FrequencyToStaffPosition(double frequency) {
  if (!(frequency >= 55.0) || frequency >= kStaffTop) return 0.0f;
  int32_t s = 18;
  while (frequency < kStaffSegments[s].From) --s;
  const StaffSegment& g = kStaffSegments[s];
  const long double f = frequency;
  const long double position =
      (std::log2(f / 55.0L) - std::log2(static_cast<long double>(g.From) / 55.0L)) * g.UnitsPerOctave + g.Base;
  return static_cast<float>(position);
}

void AnalyseTakeBlock(TakeCells& take) {
  const int32_t B = SongBlockCounter;
  const bool row = B >= 0 && B < kPitchCurveRows;

  // A note started in the previous block: its onset window runs from one
  // block before the onset to one block after it (take sample t lies at t + 2048).
  if (row && B > 0 && OnsetTime[B - 1] != 0) {
    int32_t s = static_cast<int32_t>(std::nearbyint(OnsetTime[B - 1] / 1000.0 * 44100.0));
    if (s < 0) s = 0;
    if (s > kRecordingRingEnd - kPitchWindowSize) s = kRecordingRingEnd - kPitchWindowSize;
    MeasureWindow(take, s);
    OnsetFrequency[B - 1] = take.DetectedFrequency;
    OnsetStaffPosition[B - 1] = FrequencyToStaffPosition(OnsetFrequency[B - 1]);
  }

  // The window over the previous and the newest block.
  int32_t& A = take.AnalysisReadIndex;
  const int32_t back = SilentEnd(A);
  MeasureWindow(take, A - back);
  take.WindowPeakPosition -= back;  // still from the newest block's start

  // The block is used up: the window moves on by a block, or at the end of
  // the buffer the newest block moves to its start.
  ConsumedSampleCount += kCaptureBlockSamples;
  if (A < kLastAnalysisWindow) {
    A += kCaptureBlockSamples;
  } else {
    std::memmove(RecordingBuffer, RecordingBuffer + A + kCaptureBlockSamples, kCaptureBlockSamples * sizeof(int16_t));
    A = 0;
  }

  // The block's row of the pitch curve.
  if (row) {
    BlockFrequency[B] = take.DetectedFrequency;
    BlockStaffPosition[B] = FrequencyToStaffPosition(BlockFrequency[B]);
    BlockLevel[B] = static_cast<int32_t>(std::nearbyint(take.WindowLevelSum * 7.62939453125e-08));
    BlockTimeMs[B] = static_cast<int32_t>(ConsumedSampleCount / 44100.0 * 1000.0);
    BlockPeak[B] = take.WindowPeak;
    BlockPeakPosition[B] = take.WindowPeakPosition;
    const int32_t note = SongNoteIndex >= 0 && SongNoteIndex < kSongTableSize ? SongNoteIndex : 0;
    BlockScoreX[B] = SongNotes[note].ScoreX;
  }

  // The lesson judges the sung pitch and the note's onset level.
  if (BlockAnalysisJudges.JudgeSungPitchTick != nullptr) BlockAnalysisJudges.JudgeSungPitchTick();
  if (BlockAnalysisJudges.RecordNoteOnsetLevel != nullptr)
    BlockAnalysisJudges.RecordNoteOnsetLevel(BlockStartSample, take.WindowPeak, take.WindowPeakPosition);
}

void AnalyseSingTriadNoteLessonBlock() { AnalyseTakeBlock(SingTriadNoteLessonTake); }
void AnalyseSingMissingNoteLessonBlock() { AnalyseTakeBlock(SingMissingNoteLessonTake); }
void AnalyseArpeggiateChordLessonBlock() { AnalyseTakeBlock(ArpeggiateChordLessonTake); }
