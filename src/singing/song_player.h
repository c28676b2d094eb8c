// The song player: sounds the loaded song while the learner sings and keeps
// the song's position on the capture-locked clock.
//
// Index
//   SongSoundIo                 the source calls (OpenAL, or a test's recorder)
//   sample starters             clicks, melody notes, guitar chords
//   track ticks                 count-off, count track, melody, chords (one event per call)
//   SongTimingTick              once per analysed block: note and chord boundaries,
//                               the note-ok point and the "On Beat" points
//   StartScorePageTurn, StepScorePageTurn
//   SkipSungNote                the singing screens' Skip
//
// Stops: 5003 more blocks than the rows hold; 5005 the song position passed
// the song's end entry.
#pragma once
#include <cstdint>
#include <vector>

#include "music/song_events.h"
#include "singing/take_cells.h"

// The shared sources the player uses.
constexpr int32_t kMelodySource = 2;
constexpr int32_t kChordSource = 3;
constexpr int32_t kAccompanimentSource = 4;
constexpr int32_t kClickSource = 6;

// How a sample is started: plain (gain 1), or with the full, half or quarter
// gain of a style.
enum class StartGain { Plain, Full, Half, Quarter };

// What the player asks of the sound layer; the program's own plays the
// sample bank's buffers on the shared sources.
struct SongSoundIo {
  virtual ~SongSoundIo() = default;
  virtual void Start(int32_t source, int32_t slot, StartGain gain) = 0;
  virtual void Stop(int32_t source) = 0;
  virtual void Pause(int32_t source) = 0;
  // Plays the source from the sample offset (an offset past its end is not reported).
  virtual void PlayFrom(int32_t source, int32_t sampleOffset) = 0;
  // Plays samples made here (mono, 16-bit, 44,100 Hz) on the source at gain 1.
  virtual void PlaySamples(int32_t source, const std::vector<int16_t>& samples) = 0;
};
// nullptr restores the program's sound layer.
void SetSongSoundIo(SongSoundIo* io);
SongSoundIo& CurrentSongSoundIo();

// Cells of the player (the track positions and sounding samples are in take_cells.h).
extern int32_t SongChordIndex;
extern int32_t PartAtNoteStart;
extern int32_t FirstVisibleNote;
extern int32_t PageTurnSpanMs;
extern int32_t PageTurnPhaseMs;
extern int32_t PageTurnStartClock;
extern int32_t PageTurnOffsetMs;
extern uint8_t PageTurnRunning;
extern uint8_t PageTurnGrowing;

constexpr int32_t kSkipMarkCount = 6462;
extern uint8_t SkipMarks[kSkipMarkCount];

// The last block a take may analyse is 6,458 (the 6,459th); the rows stop the
// program past 6,460.
constexpr int32_t kTakeEndBlock = 6459;
constexpr int32_t kTakeStopBlock = 6460;

// Sample-bank slots.
constexpr int32_t kFirstGuitarChordSlot = 160;
constexpr int32_t kLastGuitarChordSlot = 219;
constexpr int32_t kNumberClickSlot = 220;

// Sample starters.
void PlayClickSample(int32_t slot);
void PlaySoftClickSample(int32_t slot);
// The sample a melody voice (1 flute, 2 male, 3 sine, 4 female) sounds for
// a pitch; 0 for a pitch outside the voice's range or another voice.
int32_t SongNoteSample(int32_t voice, int32_t pitch);
void PlayFluteNote(int32_t pitch, char style);
void PlayMaleVoiceNote(int32_t pitch, char style);
void PlayFemaleVoiceNote(int32_t pitch, char style);
void PlaySineNote(int32_t pitch, char style);
void PlayChordSample(int32_t code, char style);

// Track ticks: now is the AudioClock; index is the track's position.
void CountOffTick(int32_t now, int32_t& countIndex);
// The same counting without a sound, beside a click track.
void CountOffCountTick(int32_t now, int32_t& countIndex);
// The clicks CountOffTick would give over the first barMs of a count-off,
// made one sound with each click at its count's sample offset (cut where the
// next begins) and started on the click source: they keep to the output
// device's clock whatever the frame rate. False (nothing started) when a
// click's samples cannot be had as mono 16-bit at 44,100 Hz.
bool StartCountOffClickTrack(int32_t barMs);
// The samples of such a track (empty when a click cannot be had).
std::vector<int16_t> CountOffClickTrack(int32_t barMs);
void BeatClicksTick(int32_t now, int32_t& countIndex);
void AssistanceClickTick(int32_t now, int32_t& countIndex);
void SongPartVoiceTick(int32_t now, int32_t& noteIndex);
void ReplaySongPartVoiceTick(int32_t now, int32_t& noteIndex);
void AssistanceVoiceTick(int32_t now, int32_t& noteIndex);
void GuitarChordsTick(int32_t now, int32_t& chordIndex);

// Once per analysed block, before the block is analysed; false on the take's
// last two blocks.
bool SongTimingTick(int32_t part);

// The "On Beat" points of a finished note (or rest).
int32_t TimingPoints(const SongEvent& n);

void StartScorePageTurn();
void StepScorePageTurn();
// The screens' forwarders (their arguments are not used).
void SingTriadNoteLessonStartPageTurn(void* context, int32_t noteIndex);
void SingMissingNoteLessonStartPageTurn(void* context, int32_t noteIndex);
void ArpeggiateChordLessonStartPageTurn(void* context, int32_t noteIndex);
void ReplayPlayerStartPageTurn(void* context, int32_t noteIndex);

// Skip during a take: ends a hold and marks the block being analysed (none
// before the first block).
void SkipSungNote();

// The song's position in a take: the cells a count-off played in the middle
// of a song moves, saved before it and put back after it.
struct SongPosition {
  int32_t SongBlockCounter = -1, ConsumedSampleCount = 0, AudioClock = 0;
  int32_t CountTrackIndex = 0, NoteTrackIndex = 0, ChordTrackIndex = 0;
  int32_t SongTimeMs = 0, ScoreViewTime = 0, ScoreScrollOrigin = 0;
  uint8_t PageTurnGrowing = 0, PageTurnRunning = 0;
  int32_t PageTurnStartClock = 0, SongNoteIndex = 0, SongChordIndex = 0, SongStartTime = 0;
};
SongPosition CurrentSongPosition();
void RestoreSongPosition(const SongPosition& position);
