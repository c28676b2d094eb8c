/*
 * Steps a song's count, melody and chord tracks against the clock and scores each sung note as the
 * next one begins. A track's tick looks at one event: when it is due it is marked played, sounded
 * through SoundIo and passed, and the time of the next event is left in NextCountTime,
 * NextNoteTime or NextChordTime. Event times are relative to SongStartTime, while the count-off
 * runs from 0. SongTimingTick must run once per analysis block, because it advances
 * SongBlockCounter, which the onset marks and skip marks use as their row. It also moves the page
 * turn that StartScorePageTurn began.
 */
#include "singing/song_player.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "media/accompaniment_load.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/generator.h"
#include "core/stop.h"
#include "platform/paths.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/sung_judging.h"

int32_t SongChordIndex = 0;
// The part passed to SongTimingTick when the current note began; a note that spans two parts is
// not charged to either as missed.
int32_t PartAtNoteStart = 0;
int32_t FirstVisibleNote = 0;
int32_t PageTurnSpanMs = 0;
// Duration of each half of a page turn, growing and shrinking; PageTurnSpanMs is the score time
// the band covers, not how long the turn takes.
int32_t PageTurnPhaseMs = 0;
int32_t PageTurnStartClock = 0;
int32_t PageTurnOffsetMs = 0;
uint8_t PageTurnRunning = 0;
uint8_t PageTurnGrowing = 0;
// One mark per block, indexed by SongBlockCounter and set by SkipSungNote.
uint8_t SkipMarks[kSkipMarkCount] = {};

namespace {

// The program's sound layer: the sample bank's buffers on the shared sources.
// Errors of a start are the sample bank's fatal stops; stopping, pausing and
// the resume offset report nothing. The accompaniment source waits for its
// buffer's load before each call.
struct OpenAlSongSound final : SongSoundIo {
  static void Ready(int32_t source) {
    if (source == kAccompanimentSource) AwaitAccompaniment();
  }
  void Start(int32_t source, int32_t slot, StartGain gain) override {
    Ready(source);
    const ALuint s = Sources[source], b = SampleBuffer(slot);
    switch (gain) {
      case StartGain::Plain: PlayBufferOnSource(s, b); break;
      case StartGain::Full: PlayBufferOnSourceFullGain(s, b); break;
      case StartGain::Half: PlayBufferOnSourceHalfGain(s, b); break;
      case StartGain::Quarter: PlayBufferOnSourceQuarterGain(s, b); break;
    }
  }
  // A note held for its sample's decoding (media/sound.h) does not start
  // after its stop or pause.
  void Stop(int32_t source) override {
    Ready(source);
    StopSource(Sources[source]);
  }
  void Pause(int32_t source) override {
    Ready(source);
    DropHeldPlay(Sources[source]);
    alSourcePause(Sources[source]);
  }
  void PlayFrom(int32_t source, int32_t sampleOffset) override {
    Ready(source);
    // An offset set on a source that is not playing takes effect at the next alSourcePlay, so it
    // has to come first. The error is read and dropped so that a refused offset does not show up
    // in a later check.
    alSourcei(Sources[source], AL_SAMPLE_OFFSET, sampleOffset);
    alGetError();
    alSourcePlay(Sources[source]);
  }
  void PlaySamples(int32_t source, const std::vector<int16_t>& samples) override {
    Ready(source);
    const ALuint s = Sources[source];
    StopSource(s);
    // OpenAL refuses to refill a buffer that is attached to a source. The one buffer made here is
    // reused by each call, so it must be detached before alBufferData.
    alSourcei(s, AL_BUFFER, 0);
    ForgetHeldSound(s);
    if (made_ == 0) alGenBuffers(1, &made_);
    alBufferData(made_, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(int16_t)),
                 44100);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(made_));
    alSourcef(s, AL_GAIN, 1.0f);
    alSourcePlay(s);
    alGetError();
  }
  ALuint made_ = 0;  // the buffer of samples made here
};
OpenAlSongSound ProgramSongSound;
// Not owned: an object set through SetSongSoundIo must outlive its use here.
SongSoundIo* SoundIo = &ProgramSongSound;

// The gain of a style mark; false for a style that starts nothing.
bool StyleGain(char style, StartGain& gain) {
  // A space gives half gain, L full and T quarter; with another mark the caller still records its
  // slot but starts no sound.
  switch (style) {
    case ' ': gain = StartGain::Half; return true;
    case 'L': gain = StartGain::Full; return true;
    case 'T': gain = StartGain::Quarter; return true;
    default: return false;
  }
}

void PlayNoteSlot(bool inRange, int32_t slot, char style) {
  // A pitch out of range leaves SoundingNoteSample alone, so a sample still recorded there is
  // started again. MelodyTick clears it before a new untied note, which makes such a pitch silent
  // there.
  if (inRange) SoundingNoteSample = slot;
  StartGain gain;
  if (SoundingNoteSample != 0 && StyleGain(style, gain)) SoundIo->Start(kMelodySource, SoundingNoteSample, gain);
}

void StopSoundingClick() {
  if (SoundingClick != 0) SoundIo->Stop(kClickSource);
  SoundingClick = 0;
}

// Keeps a track's index inside its table (the end entries are never passed in
// a working song; a broken one stands still there instead of running on).
int32_t& Clamped(int32_t& index, int32_t last) {
  // Corrects the caller's own index, not just the value used for this access.
  if (index < 0) index = 0;
  if (index > last) index = last;
  return index;
}

// The count tracks: BeatClicks for the song, AssistanceClick for the
// demonstration (where a number is loud on rests too).
void CountTrackTick(int32_t now, int32_t& index, int32_t setting, bool restsQuiet) {
  CountEvent& e = CountEventTable[Clamped(index, kCountTableSize - 2)];
  const int32_t due = e.TimeMs + SongStartTime;
  // An event already marked is neither sounded again nor passed; only its times follow a changed
  // SongStartTime.
  if (e.PlayedAt != -1) {
    e.PlayedAt = due;
    NextCountTime = due;
    return;
  }
  if (due > now) {
    NextCountTime = due;
    return;
  }
  // The planned time is stored rather than now, so a late tick does not shift the recorded times.
  e.PlayedAt = due;
  // The previous click ends as soon as the next event is due, even if the setting leaves that
  // event silent.
  StopSoundingClick();
  const bool voice = setting == 5;
  const bool rhythm = setting == 4 || setting == 5;
  int32_t slot = 0;
  switch (e.CountKind) {
    case 1:
      if (setting != 0) {
        // With the voice setting, number 3 gives slot 229; numbers outside 0 to 15 share slot 242.
        slot = !voice ? kNumberClickSlot : (e.CountNumber >= 0 && e.CountNumber <= 15 ? 226 + e.CountNumber : 242);
        const bool rest = SongNotes[std::clamp(e.NoteIndex, 0, kSongTableSize - 1)].Letter == 'r';
        if (e.NoteStarts && !(restsQuiet && rest))
          PlayClickSample(slot);
        else
          PlaySoftClickSample(slot);
      }
      break;
    case 2:
      // Settings 2 and 3 click on this kind whether or not a note starts; 4 and 5 follow the
      // rhythm and click only where one does.
      if (setting == 2 || setting == 3 || (rhythm && e.NoteStarts)) PlayClickSample(voice ? 244 : 222);
      break;
    case 3:
      if (setting == 3 || (rhythm && e.NoteStarts)) PlayClickSample(voice ? 243 : 221);
      break;
    case 4:
      if (setting == 3 || (rhythm && e.NoteStarts)) PlayClickSample(voice ? 245 : 223);
      break;
    case 5:
      if (setting >= 2) PlayClickSample(voice ? 246 : 224);
      break;
    case 6:
      if (setting >= 2) PlayClickSample(voice ? 247 : 225);
      break;
    default: break;
  }
  ++index;
  NextCountTime = CountEventTable[Clamped(index, kCountTableSize - 2)].TimeMs + SongStartTime;
}

// The end of the event before index (at index 0: of the event itself).
int32_t PreviousEventEnd(const SongEvent* table, int32_t index) {
  // For index 2 this is the end of event 1, which is when event 2 starts if there is no gap
  // between them.
  const SongEvent& p = table[index > 0 ? index - 1 : 0];
  return p.StartMs + p.LengthMs + SongStartTime;
}

// The melody tracks over SongNotes with the voice setting; the song's own
// track also marks the onset for the analysis of the next block.
void MelodyTick(int32_t now, int32_t& index, int32_t voice, bool marksOnset) {
  SongEvent& e = SongNotes[Clamped(index, kSongTableSize - 1)];
  const int32_t due = e.StartMs + SongStartTime;
  if (e.PlayedAt != -1) {
    e.PlayedAt = due;
    NextNoteTime = PreviousEventEnd(SongNotes, index);
    return;
  }
  if (due > now) {
    NextNoteTime = PreviousEventEnd(SongNotes, index);
    return;
  }
  e.PlayedAt = due;
  // A first note has nothing to be tied to: it starts as an untied note.
  const bool continuesTie =
      (e.TieState == 2 || e.TieState == 3) && index > 0 && SongNotes[index - 1].ChordStyle == e.ChordStyle;
  // A tied note is neither stopped nor started again, so the sample of the note before rings on. A
  // change of style breaks the tie, since the gain is set only at a start.
  if (SoundingNoteSample != 0 && !continuesTie) {
    SoundIo->Stop(kMelodySource);
    SoundingNoteSample = 0;
  }
  if (marksOnset) {
    // The onset belongs to the block still to be analysed: with SongBlockCounter at 4 it goes to
    // row 5, and before the first block, at -1, to row 0.
    const int32_t row = SongBlockCounter + 1;
    if (row >= 0 && row < kPitchCurveRows) OnsetTime[row] = due;
  }
  if (e.Letter != 'r' && !continuesTie) {
    switch (voice) {
      case 1: PlayFluteNote(e.Pitch, e.ChordStyle); break;
      case 2: PlayMaleVoiceNote(e.Pitch, e.ChordStyle); break;
      case 3: PlaySineNote(e.Pitch, e.ChordStyle); break;
      case 4: PlayFemaleVoiceNote(e.Pitch, e.ChordStyle); break;
      default: break;
    }
  }
  ++index;
  NextNoteTime = e.StartMs + e.LengthMs + SongStartTime;
}

}  // namespace

// A rest earns 1 point for staying below the attack level at both peaks. A note earns 1 to 10 by
// how close its onset is to the planned start: with BeatAccuracy 10 the window is 100 ms, so an
// onset 34 ms off gives d = 3 and 7 points. A second attack in mid-note gives 0. PassedStartTime
// must be set before the call.
int32_t TimingPoints(const SongEvent& n) {
  if (n.Letter == 'r') return n.OnsetPeakLevel < kAttackLevel && n.MidPeakLevel < kAttackLevel ? 1 : 0;
  const double w = LessonOptionsCells.BeatAccuracy * 10.0;
  if (w <= 0) return 0;  // an empty window
  const double t = n.OnsetPeakPosition / 44100.0 * 1000.0;
  const double s = n.StartMs + n.PassedStartTime;
  if (t < s - w || t > s + w || n.MidPeakLevel >= kAttackLevel || n.OnsetPeakLevel < kAttackLevel) return 0;
  const int32_t d = std::abs(Round((t - s) * 10.0 / w));
  return d <= 9 ? 10 - d : 0;
}

// Null goes back to the program's own sound layer, so SoundIo is never null.
void SetSongSoundIo(SongSoundIo* io) { SoundIo = io != nullptr ? io : &ProgramSongSound; }
SongSoundIo& CurrentSongSoundIo() { return *SoundIo; }

// Slot 0 only clears the record and does not silence a click still playing, so the ticks call
// StopSoundingClick first.
void PlayClickSample(int32_t slot) {
  SoundingClick = slot;
  if (slot != 0) SoundIo->Start(kClickSource, slot, StartGain::Plain);
}

void PlaySoftClickSample(int32_t slot) {
  SoundingClick = slot;
  if (slot != 0) SoundIo->Start(kClickSource, slot, StartGain::Quarter);
}

// Maps pitches onto adjoining slot ranges: flute 1 to 61, male 62 to 110, sine 111 to 159. Pitch 3
// of the male voice gives 62. 0 means the voice has no sample for that pitch.
int32_t SongNoteSample(int32_t voice, int32_t pitch) {
  switch (voice) {
    case 1: return pitch >= 3 && pitch <= 63 ? pitch - 2 : 0;
    case 2: return pitch >= 3 && pitch <= 51 ? pitch + 59 : 0;
    case 3: return pitch >= 3 && pitch <= 51 ? pitch + 108 : 0;
    // The female choice sounds the flute samples.
    case 4: return pitch >= 3 && pitch <= 51 ? pitch - 2 : 0;
    default: return 0;
  }
}

namespace {
void PlayVoiceNote(int32_t voice, int32_t pitch, char style) {
  const int32_t slot = SongNoteSample(voice, pitch);
  PlayNoteSlot(slot != 0, slot, style);
}
}  // namespace

void PlayFluteNote(int32_t pitch, char style) { PlayVoiceNote(1, pitch, style); }
void PlayMaleVoiceNote(int32_t pitch, char style) { PlayVoiceNote(2, pitch, style); }
void PlayFemaleVoiceNote(int32_t pitch, char style) { PlayVoiceNote(4, pitch, style); }
void PlaySineNote(int32_t pitch, char style) { PlayVoiceNote(3, pitch, style); }

void PlayChordSample(int32_t code, char style) {
  // Only the guitar chords have samples; any other code would reach past them.
  if (code < kFirstGuitarChordSlot || code > kLastGuitarChordSlot) {
    // Clears the record without stopping the source; GuitarChordsTick has already stopped the
    // chord before.
    SoundingChordSample = 0;
    return;
  }
  SoundingChordSample = code;
  StartGain gain;
  if (StyleGain(style, gain)) SoundIo->Start(kChordSource, code, gain);
}

namespace {
// The click of count k of a count-off (0: none); counts on the beat count
// the beats, in beat.
int32_t CountOffClickSlot(int32_t k, int32_t& beat) {
  // Four counts make one beat, so only each fourth count advances beat; the counts between can add
  // clicks for settings 2 and 3.
  switch (k % 4) {
    case 0:
      // Wraps at the end of the bar: in a bar of 4, beat 4 becomes 1, and a start from 0 also
      // gives 1.
      beat = (MeterBeats > 0 ? beat % MeterBeats : 0) + 1;
      if (LessonOptionsCells.AssistanceClick == 5) return beat <= 16 ? 225 + beat : 242;
      return kNumberClickSlot;
    case 1:
    case 3:
      return LessonOptionsCells.AssistanceClick == 3 ? 221 : 0;
    case 2:
      return LessonOptionsCells.AssistanceClick == 2 || LessonOptionsCells.AssistanceClick == 3 ? 222 : 0;
  }
  return 0;
}

// With MsPerBeat 600 and MeterUnit 4, count 1 falls at 150 ms and the next beat, count 4, at 600;
// with MeterUnit 8 that beat comes at 300.
int32_t CountOffCountTime(int32_t k) { return Round(k * MsPerBeat / MeterUnit); }

void CountOffStep(int32_t now, int32_t& k, bool sound) {
  if (now >= NextCountTime) {
    if (sound) StopSoundingClick();
    // Runs in the silent case too, so that CountOffBeat keeps step while a prepared track makes
    // the sound.
    const int32_t slot = CountOffClickSlot(k, CountOffBeat);
    if (sound && slot != 0) PlayClickSample(slot);
    NextCountTime = CountOffCountTime(k + 1);
    ++k;
  }
  // During the count-off the timer aims only at the clicks.
  NextNoteTime = NextChordTime = NextCountTime + VisibleSpanMs;
}

// A click sample's samples, decoded once.
const std::vector<int16_t>* ClickSamples(int32_t slot) {
  static std::vector<int16_t> decoded[kSampleFileCount + 1];
  if (slot < 1 || slot > kSampleFileCount) return nullptr;
  if (decoded[slot].empty()) {
    WavSamples w;
    const std::string name = SamplePaths[slot].empty() ? std::string() : ResolvePath(SamplePaths[slot]);
    // Only 16-bit mono at 44100 Hz is accepted, because the click track copies samples unconverted
    // and is played in that format. A failed decode leaves the entry empty, so the next call tries
    // again.
    if (!name.empty() && DecodeWav(name, w) && w.format == AL_FORMAT_MONO16 && w.frequency == 44100) {
      decoded[slot].resize(w.pcm.size() / sizeof(int16_t));
      std::memcpy(decoded[slot].data(), w.pcm.data(), decoded[slot].size() * sizeof(int16_t));
    }
  }
  return decoded[slot].empty() ? nullptr : &decoded[slot];
}
}  // namespace

void CountOffTick(int32_t now, int32_t& k) { CountOffStep(now, k, true); }
void CountOffCountTick(int32_t now, int32_t& k) { CountOffStep(now, k, false); }

// Lays the clicks of a count-off of barMs into one run of samples, so that their spacing does not
// depend on when ticks arrive. Returns an empty track if a needed click cannot be decoded.
std::vector<int16_t> CountOffClickTrack(int32_t barMs) {
  struct Click {
    int32_t at;
    const std::vector<int16_t>* samples;
  };
  std::vector<Click> clicks;
  // A copy, since the ticks that follow still have to advance CountOffBeat from its present value.
  int32_t beat = CountOffBeat;
  for (int32_t k = 0; CountOffCountTime(k) < barMs && MsPerBeat > 0 && MeterUnit > 0; ++k) {
    const int32_t slot = CountOffClickSlot(k, beat);
    if (slot == 0) continue;
    const std::vector<int16_t>* samples = ClickSamples(slot);
    if (samples == nullptr) return {};
    // 44.1 samples make a millisecond: a click at 150 ms starts at sample 6615.
    clicks.push_back({static_cast<int32_t>(std::lround(CountOffCountTime(k) * 44.1)), samples});
  }
  std::vector<int16_t> track;
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    // A click sounds until the next starts, as a click stopped for the next one does.
    const std::size_t from = static_cast<std::size_t>(clicks[i].at);
    std::size_t length = clicks[i].samples->size();
    // With clicks at 0 and 26460, the first is cut to at most 26460 samples. The last keeps its
    // full length, so the track can run past barMs.
    if (i + 1 < clicks.size()) length = std::min(length, static_cast<std::size_t>(clicks[i + 1].at) - from);
    track.resize(std::max(track.size(), from + length), 0);
    std::copy_n(clicks[i].samples->begin(), length, track.begin() + static_cast<std::ptrdiff_t>(from));
  }
  return track;
}

// On false nothing was started, and the caller can still sound the clicks with CountOffTick. On
// true CountOffCountTick is the one to use, since it does not stop the source.
bool StartCountOffClickTrack(int32_t barMs) {
  const std::vector<int16_t> track = CountOffClickTrack(barMs);
  if (track.empty()) return false;
  SoundIo->PlaySamples(kClickSource, track);
  // Any value but 0 would do: it lets StopSoundingClick stop the whole track.
  SoundingClick = kNumberClickSlot;
  return true;
}

void BeatClicksTick(int32_t now, int32_t& index) { CountTrackTick(now, index, LessonOptionsCells.BeatClicks, true); }
void AssistanceClickTick(int32_t now, int32_t& index) {
  CountTrackTick(now, index, LessonOptionsCells.AssistanceClick, false);
}

void SongPartVoiceTick(int32_t now, int32_t& index) { MelodyTick(now, index, LessonOptionsCells.SongPartVoice, true); }
void ReplaySongPartVoiceTick(int32_t now, int32_t& index) {
  MelodyTick(now, index, LessonOptionsCells.SongPartVoice, false);
}
void AssistanceVoiceTick(int32_t now, int32_t& index) {
  MelodyTick(now, index, LessonOptionsCells.AssistanceVoice, false);
}

// The index moves on with chords switched off as well, which keeps NextChordTime up to date.
void GuitarChordsTick(int32_t now, int32_t& index) {
  SongEvent& e = SongChords[Clamped(index, kSongTableSize - 1)];
  const int32_t due = e.StartMs + SongStartTime;
  if (e.PlayedAt != -1) {
    e.PlayedAt = due;
    NextChordTime = PreviousEventEnd(SongChords, index);
    return;
  }
  if (due > now) {
    NextChordTime = PreviousEventEnd(SongChords, index);
    return;
  }
  e.PlayedAt = due;
  // A chord without a symbol lets the previous one ring on.
  if (!e.SymbolText.empty() && LessonOptionsCells.PlayGuitarChords) {
    if (SoundingChordSample != 0) SoundIo->Stop(kChordSource);
    SoundingChordSample = 0;
    PlayChordSample(e.ChordCode, e.ChordStyle);
  }
  ++index;
  NextChordTime = e.StartMs + e.LengthMs + SongStartTime;
}

// Advances the take by one block and settles the note that has just ended. Returns false at the
// two blocks that end a take; going beyond the stop block is fatal.
bool SongTimingTick(int32_t part) {
  bool result = true;
  ++SongBlockCounter;
  if (SongBlockCounter == kTakeEndBlock || SongBlockCounter == kTakeStopBlock) result = false;
  if (SongBlockCounter > kTakeStopBlock) StopProgram(0, 5003);
  BlockStartSample = ConsumedSampleCount;
  // Song time comes from the samples consumed, not from a clock: 4410 samples are 100 ms.
  SongTimeMs = Round(ConsumedSampleCount / 44100.0 * 1000.0);

  // The next note has begun: at most one step per block.
  const int32_t i = SongNoteIndex;
  if (i >= 0 && i + 1 < kSongTableSize && SongNotes[i + 1].StartMs + SongStartTime <= SongTimeMs) {
    SongEvent& n = SongNotes[i];
    // TimingPoints adds this to the note's start, so it must be stored before the call below.
    n.PassedStartTime = SongStartTime;
    // A note counts as sung once it has earned at least 6 pitch points since it began.
    if (PitchPoints > PitchPointsAtNoteStart + 5) {
      NoteOkPoints += 1;
    } else if (PartAtNoteStart == part && part >= 0 && part <= kMaxExerciseParts) {
      ExerciseParts[part].NoRepeat = 0;  // missed: repeated when the lesson repeats missed parts
    }
    RhythmPoints += TimingPoints(n);
    SungHitCount = 0;
    PitchPointsAtNoteStart = PitchPoints;
    PartAtNoteStart = part;
    ++SongNoteIndex;
    // The index may reach NoteCount, one past the last note, but not go further.
    if (SongNoteIndex > NoteCount) StopProgram(0, 5005);
  }

  const int32_t c = SongChordIndex;
  if (c >= 0 && c + 1 < kSongTableSize && SongChords[c + 1].StartMs + SongStartTime <= SongTimeMs) {
    SongChords[c].PassedStartTime = SongStartTime;
    ++SongChordIndex;
  }

  StepScorePageTurn();
  return result;
}

void StartScorePageTurn() {
  // A turn starts only when the view lags the clock by a full span, and a call during a turn
  // changes nothing.
  if (!PageTurnRunning && AudioClock - ScoreViewTime >= PageTurnSpanMs) {
    PageTurnRunning = 1;
    PageTurnGrowing = 1;
    PageTurnStartClock = AudioClock;
  }
}

// The band grows over the first phase and shrinks over the second. With a span of 4000 and a phase
// of 500, the offset is 2000 at 250 ms, near 4000 at 500, 2000 again at 750, and the turn ends at
// 1000.
void StepScorePageTurn() {
  if (!PageTurnRunning) return;
  if (PageTurnPhaseMs <= 0) {  // no page set up: nothing to animate
    PageTurnRunning = 0;
    return;
  }
  const double phase = PageTurnPhaseMs;
  if (PageTurnGrowing) {
    PageTurnOffsetMs = Round((AudioClock - PageTurnStartClock) / phase * PageTurnSpanMs);
    if (PageTurnOffsetMs > PageTurnSpanMs) PageTurnGrowing = 0;
    return;
  }
  PageTurnOffsetMs =
      PageTurnSpanMs - Round((AudioClock - (PageTurnStartClock + PageTurnPhaseMs)) / phase * PageTurnSpanMs);
  if (PageTurnOffsetMs <= 0) {
    PageTurnRunning = 0;
    return;
  }
  // As the offset shrinks, the left edge of the view moves forward towards the clock value at
  // which the turn began.
  ScoreViewTime = PageTurnStartClock - PageTurnOffsetMs;
  // Stops at a note not yet played, so the scroll origin is never taken from a note beyond it.
  while (FirstVisibleNote < kSongTableSize - 1 && SongNotes[FirstVisibleNote].PlayedAt != -1 &&
         SongNotes[FirstVisibleNote].PlayedAt < ScoreViewTime)
    ++FirstVisibleNote;
  ScoreScrollOrigin = ScoreViewTime + SongNotes[FirstVisibleNote].ScoreX;
}

// The arguments are ignored: these four entry points start the same shared page turn.
void SingTriadNoteLessonStartPageTurn(void*, int32_t) { StartScorePageTurn(); }
void SingMissingNoteLessonStartPageTurn(void*, int32_t) { StartScorePageTurn(); }
void ArpeggiateChordLessonStartPageTurn(void*, int32_t) { StartScorePageTurn(); }
void ReplayPlayerStartPageTurn(void*, int32_t) { StartScorePageTurn(); }

void SkipSungNote() {
  // Lasts for the current note; SongTimingTick sets it back to 0 when the next one begins.
  SungHitCount = 6;
  if (SongBlockCounter >= 0 && SongBlockCounter < kSkipMarkCount) SkipMarks[SongBlockCounter] = 1;
}

SongPosition CurrentSongPosition() {
  // The values are matched to SongPosition by order alone, so a field moved or added there must be
  // moved or added here too.
  return {SongBlockCounter, ConsumedSampleCount, AudioClock,    CountTrackIndex,   NoteTrackIndex,
          ChordTrackIndex,  SongTimeMs,          ScoreViewTime, ScoreScrollOrigin, PageTurnGrowing,
          PageTurnRunning,  PageTurnStartClock,  SongNoteIndex, SongChordIndex,    SongStartTime};
}

// Restores the counters and clocks only, not the sources or the events' PlayedAt marks. A track
// whose restored index meets an event still marked stands still there until the mark is -1 again.
// PageTurnOffsetMs is left out because StepScorePageTurn computes it anew during a turn.
void RestoreSongPosition(const SongPosition& p) {
  SongBlockCounter = p.SongBlockCounter;
  ConsumedSampleCount = p.ConsumedSampleCount;
  AudioClock = p.AudioClock;
  CountTrackIndex = p.CountTrackIndex;
  NoteTrackIndex = p.NoteTrackIndex;
  ChordTrackIndex = p.ChordTrackIndex;
  SongTimeMs = p.SongTimeMs;
  ScoreViewTime = p.ScoreViewTime;
  ScoreScrollOrigin = p.ScoreScrollOrigin;
  PageTurnGrowing = p.PageTurnGrowing;
  PageTurnRunning = p.PageTurnRunning;
  PageTurnStartClock = p.PageTurnStartClock;
  SongNoteIndex = p.SongNoteIndex;
  SongChordIndex = p.SongChordIndex;
  SongStartTime = p.SongStartTime;
}
