// The per-block analysis of a singing take and its rows (the pitch curve).
//
// On every block tick, after the newest block is captured, the screen's
// analysis measures the window of the previous and the newest block (and,
// when a note started in the previous block, a window around that onset),
// converts the frequency to a staff position and stores one row per block;
// the judges of the sung pitch then read the row.
#pragma once
#include <cstdint>

#include "singing/capture.h"
#include "singing/sung_judging.h"

constexpr int32_t kPitchCurveRows = 6464;

// One row per block B of the take (SongBlockCounter).
extern double BlockFrequency[kPitchCurveRows];  // Hz; below 10 = no pitch (6, 5, 3 or 1)
extern float BlockStaffPosition[kPitchCurveRows];
extern int32_t BlockLevel[kPitchCurveRows];  // mean absolute sample in units of 3200, 0..10
extern int32_t BlockTimeMs[kPitchCurveRows];  // take audio analysed up to the end of block B
extern int32_t BlockPeak[kPitchCurveRows];
extern int32_t BlockPeakPosition[kPitchCurveRows];  // relative to the start of block B
extern int32_t BlockScoreX[kPitchCurveRows];
extern int32_t BlockPitchHit[kPitchCurveRows];  // 1 below, 2 inside, 3 above the note's window
extern int32_t BlockLoudnessHit[kPitchCurveRows];
// A note start falling into block B: song ms (0 none), and what was measured there.
extern int32_t OnsetTime[kPitchCurveRows];
extern double OnsetFrequency[kPitchCurveRows];
extern float OnsetStaffPosition[kPitchCurveRows];
extern int32_t OnsetPitchHit[kPitchCurveRows];

// Continuous staff position of a frequency (A at 55 Hz = 0, naturals 10
// apart); 0 below 55 Hz and from 1318.5102 Hz on.
float FrequencyToStaffPosition(double frequency);

// The judges a row is handed to: the sung-pitch judging's (a test may hand it others).
struct BlockJudges {
  void (*JudgeSungPitchTick)() = ::JudgeSungPitchTick;
  void (*RecordNoteOnsetLevel)(int32_t blockStartSample, int32_t peak, int32_t peakPosition) = ::RecordNoteOnsetLevel;
};
extern BlockJudges BlockAnalysisJudges;

// The analysis of one block over a screen's cells.
void AnalyseTakeBlock(TakeCells& take);

void AnalyseSingTriadNoteLessonBlock();
void AnalyseSingMissingNoteLessonBlock();
void AnalyseArpeggiateChordLessonBlock();
