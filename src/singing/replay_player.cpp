/*
 * Plays a take's recording on one OpenAL source and moves the song position and the judging along
 * it in fixed blocks. StartReplaySound resets the shared position cells and starts the sound at
 * sample 0; StepReplayBlock then takes one block per call, and ReplaySoundPlayedNextBlock tells
 * the caller whether the sound has come far enough for the next. FreezeReplay and ResumeReplay
 * have to alternate, with ReplayRunning as their guard, and both work from SongBlockCounter. Sound
 * commands for the take go through ReplayIo, so the block logic also runs with another
 * ReplaySoundIo.
 */
#include "singing/replay_player.h"

#include <AL/al.h>

#include <algorithm>

#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "media/sound.h"
#include "music/generator.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/count_curve.h"
#include "singing/replay_judging.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"

int32_t ReplaySampleOffset = 0;
uint8_t ReplayRunning = 0;
ALuint ReplaySource = 0;
ALuint ReplayBuffers[2] = {0, 0};

namespace {

constexpr double kBlockMs = 2048 / 44.1;
constexpr int32_t kLastWindowStart = 13221808;

struct OpenAlReplaySound final : ReplaySoundIo {
  void PlayFrom(int32_t sampleOffset) override {
    if (ReplaySource == 0) return;
    alSourcei(ReplaySource, AL_SAMPLE_OFFSET, sampleOffset);
    alSourcePlay(ReplaySource);
    alGetError();
  }
  void Pause() override {
    if (ReplaySource == 0) return;
    alSourcePause(ReplaySource);
    alGetError();
  }
  int32_t SampleOffset() override {
    if (ReplaySource == 0) return -1;
    // A stopped source stands at 0 whatever it played: it cannot tell.
    ALint state = AL_STOPPED, offset = -1;
    alGetSourcei(ReplaySource, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && state != AL_PAUSED) {
      alGetError();
      return -1;
    }
    alGetSourcei(ReplaySource, AL_SAMPLE_OFFSET, &offset);
    if (alGetError() != AL_NO_ERROR) return -1;
    return offset;
  }
  bool Load(const int16_t* samples, int32_t count) override {
    if (ReplaySource == 0 && count == 0) return true;
    if (ReplaySource == 0) CreateReplaySource();
    // Without a source the load still counts as done: the replay runs on without the take's sound,
    // and SampleOffset's -1 leaves the timing to the capture.
    if (ReplaySource == 0) return true;
    alGetError();
    // OpenAL refuses to change the buffer of a playing source or the data of an attached buffer,
    // so the order is stop, detach, fill, attach. The error is cleared before the detach so that
    // the check after it speaks of the detach alone.
    alSourceStop(ReplaySource);
    alGetError();
    alSourcei(ReplaySource, AL_BUFFER, 0);
    if (alGetError() != AL_NO_ERROR) return false;
    alBufferData(ReplayBuffers[0], AL_FORMAT_MONO16, samples, count * static_cast<ALsizei>(sizeof(int16_t)), 44100);
    alSourcei(ReplaySource, AL_BUFFER, static_cast<ALint>(ReplayBuffers[0]));
    alGetError();
    return true;
  }
};
OpenAlReplaySound ProgramReplaySound;
// Borrowed, not owned: an object given to SetReplaySoundIo has to stay alive until another one
// takes its place.
ReplaySoundIo* ReplayIo = &ProgramReplaySound;

void LoadPartCells(int32_t part) {
  const ExercisePart& p = ExerciseParts[part < 0 ? 0 : (part > kMaxExerciseParts ? kMaxExerciseParts : part)];
  CurrentPartFirst = p.FirstNote;
  CurrentPartLast = p.LastNote;
  CurrentBaseNote = p.BaseNote;
  CurrentRandomNote = p.RandomNote;
}

void PlayTracks() {
  BeatClicksTick(AudioClock, CountTrackIndex);
  ReplaySongPartVoiceTick(AudioClock, NoteTrackIndex);
  GuitarChordsTick(AudioClock, ChordTrackIndex);
}

}  // namespace

void SetReplaySoundIo(ReplaySoundIo* io) { ReplayIo = io != nullptr ? io : &ProgramReplaySound; }
ReplaySoundIo& CurrentReplaySoundIo() { return *ReplayIo; }

int32_t ReplaySoundSamples() {
  // Copying all 300 s into the source took a whole frame and kept 26 MB.
  const int64_t blocks = std::max<int64_t>(RecordedBlockCount, 0) + 2;
  // With RecordedBlockCount 99 and blocks of 2048 samples, 101 blocks make 206,848 samples, and
  // the extra second brings 250,948. An empty take (-1) counts as 0 and still gets two blocks.
  const int64_t take = std::max<int64_t>(RecordedSampleCount, blocks * kCaptureBlockSamples);
  return static_cast<int32_t>(std::min<int64_t>(take + 44100, kRecordingBufferSamples));
}

void GiveBackReplaySound() {
  // A source that cannot be detached keeps its sound; the next replay's load stops on it.
  CurrentReplaySoundIo().Load(nullptr, 0);
}

void CreateReplaySource() {
  if (ReplaySource != 0) return;
  alGetError();
  alGenBuffers(2, ReplayBuffers);
  alGenSources(1, &ReplaySource);
  if (alGetError() != AL_NO_ERROR) {
    ReplaySource = 0;
    return;
  }
  alSource3f(ReplaySource, AL_POSITION, 0, 0, 0);
  alSource3f(ReplaySource, AL_VELOCITY, 0, 0, 0);
  alSourcef(ReplaySource, AL_ROLLOFF_FACTOR, 0);
  alSourcei(ReplaySource, AL_SOURCE_RELATIVE, AL_TRUE);
  alGetError();
}

void LoadReplayPart(int32_t part) { LoadPartCells(part); }

void StopReplayPlayerSources() {
  // A pause keeps the source's offset readable, which a stop would not; FreezeReplay asks for it
  // right after this call.
  ReplayIo->Pause();
  CurrentSongSoundIo().Pause(kAccompanimentSource);
  if (SoundingNoteSample != 0) CurrentSongSoundIo().Stop(kMelodySource);
  if (SoundingChordSample != 0) CurrentSongSoundIo().Stop(kChordSource);
  if (SoundingClick != 0) CurrentSongSoundIo().Stop(kClickSource);
  SoundingNoteSample = SoundingChordSample = SoundingClick = 0;
  StopCapture();
}

void StartReplaySound() {
  SongTimeMs = ScoreViewTime = ScoreScrollOrigin = 0;
  NoteTrackIndex = ChordTrackIndex = CountTrackIndex = SongStartTime = 0;
  PageTurnRunning = PageTurnGrowing = 0;
  PageTurnOffsetMs = FirstVisibleNote = HoldBlockCount = 0;
  PitchPointsAtNoteStart = PartAtNoteStart = 0;
  PitchPoints = RhythmPoints = NoteOkPoints = LoudnessPoints = 0;
  ReplayPartIndex = 0;
  LoadPartCells(0);
  ReplaySampleOffset = 0;
  ReplayIo->PlayFrom(0);
  if (LessonOptionsCells.PlayAccompaniment) {
    AccompanimentOffset = 0;
    CurrentSongSoundIo().PlayFrom(kAccompanimentSource, 0);
    AccompanimentHeld = 0;
  }
  ReplayAnalysisIndex = ConsumedSampleCount = BlockStartSample = AudioClock = 0;
  // No block taken yet: ReplaySoundPlayedNextBlock then asks for block 0 first.
  SongBlockCounter = -1;
  SungHitCount = 0;
  ReplayRunning = 1;
  PlayTracks();
}

bool StepReplayBlock() {
  SongTimingTick(ReplayPartIndex);
  ConsumedSampleCount += kCaptureBlockSamples;
  ReplayAnalysisIndex = ReplayAnalysisIndex < kLastWindowStart ? ReplayAnalysisIndex + kCaptureBlockSamples : 0;
  const int32_t B = SongBlockCounter;
  if (B >= 0 && B < kPitchCurveRows) {
    BlockStaffPosition[B] = FrequencyToStaffPosition(BlockFrequency[B]);
    if (B < kSkipMarkCount && SkipMarks[B]) SungHitCount += 6;
    JudgeSungPitchTick();
    RecordNoteOnsetLevel(BlockStartSample, BlockPeak[B], BlockPeakPosition[B]);
    BuildCountCurve();
  }
  bool more = true;
  if (SongBlockCounter >= RecordedBlockCount) {
    // In an empty take RecordedBlockCount is -1, so block 0 already lies beyond it; the exception
    // lets such a replay end normally.
    if (SongBlockCounter > RecordedBlockCount && RecordedBlockCount != -1) StopProgram(0, 9265);
    more = false;
  }
  // The part bookkeeping: the running part ends with this block.
  const SongEvent& last = SongNotes[CurrentPartLast < 0 ? 0 : (CurrentPartLast >= kSongTableSize ? kSongTableSize - 1 : CurrentPartLast)];
  // The note's end may lie up to one block after the rounded time on the right, which is itself
  // one block past the samples taken. With 20,480 samples taken the right side is 511 ms, so a
  // note ending by about 557 ms closes the part.
  if (last.StartMs + last.LengthMs + SongStartTime - kBlockMs <=
      Round((ConsumedSampleCount + 2048) / 44100.0 * 1000.0)) {
    ExercisePart& part = ExerciseParts[ReplayPartIndex];
    if (LessonOptionsCells.RepeatPartOnMiss && part.NoRepeat == 0) AccompanimentBlockShift = B - PartStartBlock;
    PartStartBlock = B + 1;
    // A part of Kind 9 is the last: the index stays. The part entered here is marked NoRepeat, so
    // the shift above is left alone when it ends.
    if (part.Kind != 9 && ReplayPartIndex < kMaxExerciseParts) {
      ++ReplayPartIndex;
      LoadPartCells(ReplayPartIndex);
      ExerciseParts[ReplayPartIndex].NoRepeat = 1;
    }
  }
  return more;
}

int32_t ReplaySoundBlock() {
  const int32_t offset = ReplayIo->SampleOffset();
  return offset < 0 ? -1 : offset / kCaptureBlockSamples;
}

bool ReplaySoundPlayedNextBlock(int32_t soundBlock) {
  const int32_t next = SongBlockCounter + 1;
  // With 99 as the last block, sound block 98 releases score block 98 at once, but score block 99
  // waits for sound block 100. The extra second from ReplaySoundSamples lets the source get there
  // before it stops.
  return next < soundBlock || (next == soundBlock && next < RecordedBlockCount);
}

void FreezeReplay() {
  if (!ReplayRunning) StopProgram(0, 9255);
  ReplayRunning = 0;
  StopReplayPlayerSources();
  // The frozen score shows where the sound stopped; the take's last block is
  // left to the running replay, which ends with it.
  const int32_t sound = ReplaySoundBlock();
  while (sound >= 0 && SongBlockCounter + 1 < RecordedBlockCount && ReplaySoundPlayedNextBlock(sound))
    StepReplayBlock();
  if (sound >= 0) AudioClock = Round(ConsumedSampleCount / 44.1);
  PausedClock = AudioClock;
  PausedNoteTrackIndex = NoteTrackIndex;
  PausedChordTrackIndex = ChordTrackIndex;
}

void ResumeReplay() {
  if (ReplayRunning) StopProgram(0, 9258);
  // The sound restarts at the block the song has reached (the last one
  // played, or the seek's), and the score clock with it: both count from
  // that block's first sample.
  const int32_t block = SongBlockCounter < 0 ? 0 : SongBlockCounter;
  // With blocks of 2048 samples, block 50 gives sample 102,400 and a clock of 2322 ms.
  ReplaySampleOffset = block * kCaptureBlockSamples;
  AccompanimentOffset = ReplaySampleOffset;
  AudioClock = Round(ReplaySampleOffset / 44.1);
  ReplayRunning = 1;
  ReplayIo->PlayFrom(ReplaySampleOffset);
  if (LessonOptionsCells.PlayAccompaniment) {
    CurrentSongSoundIo().PlayFrom(kAccompanimentSource, AccompanimentOffset);
    AccompanimentHeld = 0;
  }
  PlayTracks();
}
