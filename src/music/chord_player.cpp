/*
 * Plays a chord figure by stepping a state machine once per tick. When the countdown is 0, a tick
 * runs the current state's action, which plays or stops voices and usually names the next state
 * and the wait before it. The start functions set only state, waits and times and clear the
 * countdown, so sound changes at the next tick and not inside the call. The played notes come from
 * the shared live and played voice slots.
 */
#include "music/chord_player.h"

#include "music/playback.h"
#include "music/voices.h"
#include "core/stop.h"

int32_t ChordPlaybackState = 0;
int32_t ChordPlaybackCountdown = 0;
int32_t ChordPlaybackWait = 0;
int32_t ChordPlaybackSingleWait = 0;
int32_t ChordSequenceTimes[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
int32_t ChordSequenceVoiceCount = 0;
bool MarkSoundingVoices = true;

int32_t PlayedVoiceCount = 0;
int32_t PointsHighlightPhase = 0;
int32_t PointsHighlightTicks = 0;

namespace {

// A wait of 20 set in one tick runs the next state exactly 20 ticks later, because that same tick
// already counts it down to 19.
void Next(int32_t state, int32_t wait) {
  ChordPlaybackState = state;
  ChordPlaybackCountdown = wait;
}

void MarkIfWanted(int32_t voice) {
  if (MarkSoundingVoices) MarkVoiceSounding(voice);
}

// Plays one voice record alone by lending it to played slot 1.
void Alone(const VoiceRecord& record) {
  const VoiceRecord chosen = record;  // the record may be a played slot that is overwritten below
  StopAllVoices();
  // Slot 1 is borrowed only while RecordPlayingSlots runs and is put back afterwards, so the
  // chord's own first voice survives.
  const VoiceRecord kept = PlayedVoices[1];
  PlayedVoices[1] = chosen;
  PlayVoice(chosen.Number, 1);
  MarkIfWanted(chosen.Number);
  RecordPlayingSlots(1);
  PlayedVoices[1] = kept;
}

void Step(int32_t k) {
  StopAllVoices();
  const VoiceRecord chosen = PlayedVoices[k];
  // An inactive slot stays silent but still takes its turn, so the figure keeps its timing.
  if (chosen.Active) {
    PlayVoice(chosen.Number, 1);
    MarkIfWanted(chosen.Number);
  }
  const VoiceRecord kept = PlayedVoices[1];
  PlayedVoices[1] = chosen;
  RecordPlayingSlots(1);
  PlayedVoices[1] = kept;
}

void Together() {
  int32_t n = 0;
  // The active voices are counted first because every PlayVoice call below is given the total.
  for (int32_t k = 1; k <= 4; ++k)
    if (PlayedVoices[k].Active) ++n;
  StopAllVoices();
  for (int32_t k = 1; k <= 4; ++k) {
    if (!PlayedVoices[k].Active) continue;
    PlayVoice(PlayedVoices[k].Number, n);
    MarkIfWanted(PlayedVoices[k].Number);
  }
  RecordPlayingSlots(n);
}

void RunStateAction() {
  const int32_t* T = ChordSequenceTimes;
  const int32_t count = ChordSequenceVoiceCount;
  switch (ChordPlaybackState) {
    case 0: break;
    case 1: StopAllVoices(); break;  // idle, countdown 0
    case 2: Next(6, 20); break;
    case 3: Next(8, 20); break;
    case 4: Next(9, 20); break;
    case 5: Next(10, 20); break;
    case 6: Alone(LiveVoices[1]); Next(1, 40); break;
    case 7: Alone(LiveVoices[1]); Next(1, ChordPlaybackSingleWait); break;
    case 8: Alone(PlayedVoices[2]); Next(1, 40); break;
    case 9: Alone(PlayedVoices[3]); Next(1, 40); break;
    case 10: Alone(PlayedVoices[4]); Next(1, 40); break;
    case 11: Together(); Next(1, 80); break;
    // With PlayedVoiceCount 2, slot 1 plays, state 15 plays slot 2 after 40 ticks, and state 18
    // stops it after 40 more.
    case 12: Step(1); Next(PlayedVoiceCount == 1 ? 18 : 15, 40); break;
    case 13: Next(11, 20); break;
    case 14: Next(12, 20); break;
    case 15: Step(2); Next(PlayedVoiceCount == 2 ? 18 : 16, 40); break;
    case 16: Step(3); Next(PlayedVoiceCount == 3 ? 18 : 17, 40); break;
    case 17: Step(4); Next(PlayedVoiceCount == 4 ? 18 : 0, 40); break;
    case 18: StopAllVoices(); break;
    case 19: Next(1, ChordPlaybackWait); break;
    // T[0] is the lead-in; after it, odd entries time a sounding voice and even ones the silence
    // that follows. With a count of 2 the last wait used is T[4].
    case 20: Next(count == 0 ? 1 : 21, T[0]); break;
    case 21: Step(1); Next(22, T[1]); break;
    case 22: StopAllVoices(); Next(count == 1 ? 1 : 23, T[2]); break;
    case 23: Step(2); Next(24, T[3]); break;
    case 24: StopAllVoices(); Next(count == 2 ? 1 : 25, T[4]); break;
    case 25: Step(3); Next(26, T[5]); break;
    case 26: StopAllVoices(); Next(count == 3 ? 1 : 27, T[6]); break;
    case 27: Step(4); Next(28, T[7]); break;
    case 28: StopAllVoices(); Next(count == 4 ? 1 : 27, T[8]); break;
    case 29: Next(count == 0 ? 1 : 30, T[0]); break;
    case 30: Together(); Next(1, T[1]); break;
    case 31: StopProgram(0, kStopChordState31);
    default: StopProgram(ChordPlaybackState, kStopUnknownChordState);
  }
}

}  // namespace

void StartChordPlayback(int32_t state, int32_t wait) {
  ChordPlaybackState = state;
  ChordPlaybackWait = wait;
  ChordPlaybackCountdown = 0;
}

void StartChordPlaybackGap(int32_t state, int32_t wait, int32_t singleWait) {
  StartChordPlayback(state, wait);
  ChordPlaybackSingleWait = singleWait;
}

void StartChordSequence(int32_t state, int32_t t0, int32_t t1, int32_t t2, int32_t t3, int32_t t4, int32_t t5,
                        int32_t t6, int32_t t7, int32_t t8, int32_t voiceCount) {
  const int32_t times[9] = {t0, t1, t2, t3, t4, t5, t6, t7, t8};
  for (int i = 0; i < 9; ++i) ChordSequenceTimes[i] = times[i];
  ChordSequenceVoiceCount = voiceCount;
  ChordPlaybackState = state;
  ChordPlaybackCountdown = 0;
}

void TriggerPointsHighlight(int32_t phase) {
  PointsHighlightPhase = phase;
  PointsHighlightTicks = 0;
}

void ChordPlaybackTick() {
  if (ChordPlaybackCountdown == 0) RunStateAction();
  // Counting down comes after the action, so a wait just set loses its first tick here.
  if (ChordPlaybackState != 0 && ChordPlaybackCountdown > 0) --ChordPlaybackCountdown;
}
