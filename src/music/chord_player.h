// The chord player: a small state machine, stepped once per timer tick, that
// plays the voices together, one alone, one after the other or on a schedule
// of waits, and stops them when the figure ends.
//
// States: 11 chord now, 13 after 20 ticks; 12 arpeggio now, 14 after 20
// ticks; 6, 8, 9, 10 voice 1..4 alone now, 2..5 the same after 20 ticks;
// 19 stop after a chosen wait; 20 and 29 timed sequences; 1 and 18 stop.
#pragma once
#include <cstdint>

extern int32_t ChordPlaybackState;
extern int32_t ChordPlaybackCountdown;
extern int32_t ChordPlaybackWait;
extern int32_t ChordPlaybackSingleWait;
extern int32_t ChordSequenceTimes[9];
extern int32_t ChordSequenceVoiceCount;
extern bool MarkSoundingVoices;

// Cells of the points panel that the player reads or starts.
extern int32_t PlayedVoiceCount;  // the number of the highest active played voice
extern int32_t PointsHighlightPhase;
extern int32_t PointsHighlightTicks;

void StartChordPlayback(int32_t state, int32_t wait);
void StartChordPlaybackGap(int32_t state, int32_t wait, int32_t singleWait);
void StartChordSequence(int32_t state, int32_t t0, int32_t t1, int32_t t2, int32_t t3, int32_t t4, int32_t t5,
                        int32_t t6, int32_t t7, int32_t t8, int32_t voiceCount);
void TriggerPointsHighlight(int32_t phase);
void ChordPlaybackTick();

constexpr int32_t kStopChordState31 = 18004;
constexpr int32_t kStopUnknownChordState = 18021;  // a state above 31 or below 0 (hint: the state)
