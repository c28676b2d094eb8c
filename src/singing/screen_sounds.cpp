#include "singing/screen_sounds.h"

#include <bitset>
#include <chrono>
#include <vector>

#include "core/screens.h"
#include "media/sample_bank.h"
#include "media/streamed_sound.h"
#include "platform/sound_output.h"
#include "music/lesson_tables.h"
#include "music/playback.h"
#include "music/song_events.h"
#include "music/voices.h"
#include "singing/exercise_result.h"
#include "singing/replay_player.h"
#include "singing/song_player.h"

namespace {
// The samples asked for since the lesson menu was last shown.
std::bitset<kSampleBufferCount> Asked;
// The voices' instruments as the last lesson left them: a lesson's voice that
// still holds one is asked for once it has sounded a sample, not before.
int32_t LeftInstrument[5] = {};
int32_t LeftSample[5] = {};

// The time a tick of a lesson's preparation may spend putting decoded
// samples into their buffers (it finishes the one in hand).
constexpr std::chrono::milliseconds kBufferingPerTick(4);

struct Wanted {
  std::vector<int32_t> samples;  // not asked for before
  std::vector<int32_t> all;
  void Add(int32_t k) {
    if (k <= 0 || k >= kSampleBufferCount) return;
    all.push_back(k);
    if (Asked[k]) return;
    Asked[k] = true;
    samples.push_back(k);
  }
};

// A voice of an instrument with samples may sound any note of its range.
void AddInstrument(Wanted& w, int32_t instrument) {
  for (int32_t pitch = 3; pitch <= 51; ++pitch) {
    switch (instrument) {
      case Flute: w.Add(FluteSampleSlot(pitch)); break;
      case Sinus: w.Add(SinusSampleSlot(pitch)); break;
      case Solfege:
        w.Add(SolfegeSampleSlot(false, pitch));
        w.Add(SolfegeSampleSlot(true, pitch));
        break;
      default: return;
    }
  }
}

bool PlaysASong(uint32_t state) {
  switch (state) {
    case ScreenSingLowestNoteLesson: case ScreenSingHighestNoteLesson: case ScreenSingMiddleNoteLesson:
    case ScreenSingMissingNoteLesson: case ScreenSingMissingSeventhNoteLesson: case ScreenArpeggiateChordLesson:
    case ScreenReplayPlayer:
      return true;
    default:
      return false;
  }
}

// The lessons' own screens and those a take leads to; the screens before a
// lesson still hold the voices of the one before.
bool IsLessonScreen(uint32_t state) {
  return (state >= ScreenIntroLesson && state <= ScreenDescribeSoundLesson && state != ScreenLessonLoader &&
          (state < ScreenExerciseOptions || state > ScreenExerciseSample)) ||
         state == ScreenExerciseResult || state == ScreenReplayOptions || state == ScreenReplayPlayer;
}

// The exercise lessons end on the result screen, whose grade clip sounds on
// its first frame: the clips are decoded while the lesson runs, so that frame
// finds its clip ready.
bool EndsOnTheResultScreen(uint32_t state) {
  return (state >= ScreenNameIntervalLesson && state <= ScreenDescribeSoundLesson) || state == ScreenExerciseResult;
}
}  // namespace

void ReleaseScreenSounds(uint32_t state) {
  static uint32_t previous = ScreenStart;
  // A sound playing out (the loading tune) is heard over the first screen
  // after the one that left it, and turned down once that one is left.
  static uint32_t playOutScreen = ScreenStart;
  if (SoundsPlayingOut()) {
    if (playOutScreen == ScreenStart && state != ScreenStart) playOutScreen = state;
    TendSoundsPlayingOut(playOutScreen != ScreenStart && state != playOutScreen);
  } else {
    playOutScreen = ScreenStart;
  }
  // A sound held for its sample starts on a later tick of its screen, never
  // on the next screen's.
  if (state == previous)
    StartHeldSounds();
  else
    DropHeldSounds();
  const bool menuEntered = state == ScreenLessonMenu && previous != ScreenLessonMenu;
  previous = state;
  if (!menuEntered) return;
  GiveBackReplaySound();
  for (int32_t v = 1; v <= 4; ++v) {
    LeftInstrument[v] = LiveVoices[v].Instrument;
    LeftSample[v] = VoiceSampleSlot[v];
  }
  if (Asked.none()) return;
  ReleaseSamples();
  Asked.reset();
}

void PrepareScreenSounds(uint32_t state) {
  // The lessons sound on their ticks: their device does not rest meanwhile.
  KeepSoundOutputAwake(IsLessonScreen(state));
  if (!IsLessonScreen(state)) return;
  Wanted w;
  for (int32_t v = 1; v <= 4; ++v) {
    const int32_t instrument = LiveVoices[v].Instrument;
    const int32_t slot = VoiceSampleSlot[v];
    const bool sounded = slot != LeftSample[v] && slot >= 1 && slot < kEmptySoundSlot;
    if (instrument == LeftInstrument[v] && !sounded) continue;
    LeftInstrument[v] = -1;
    AddInstrument(w, instrument);
  }
  if (PlaysASong(state) || EndsOnTheResultScreen(state)) {
    for (int32_t grade = 0; grade <= 5; ++grade) w.Add(kFeedbackClipFirst + grade);
  }
  if (PlaysASong(state)) {
    for (int32_t i = 0; i < NoteCount && i < kSongTableSize; ++i) {
      if (SongNotes[i].Letter == 'r') continue;
      w.Add(SongNoteSample(LessonOptionsCells.SongPartVoice, SongNotes[i].Pitch));
      w.Add(SongNoteSample(LessonOptionsCells.AssistanceVoice, SongNotes[i].Pitch));
    }
    if (LessonOptionsCells.PlayGuitarChords != 0)
      for (int32_t i = 0; i < ChordCount && i < kSongTableSize; ++i) {
        const int32_t code = SongChords[i].ChordCode;
        if (code >= kFirstGuitarChordSlot && code <= kLastGuitarChordSlot) w.Add(code);
      }
  }
  if (!w.samples.empty()) PrepareSamples(w.samples);
}

bool LessonSoundsReady() {
  Wanted w;
  for (int32_t v = 1; v <= 4; ++v) {
    // The lesson has set its voices: what they hold is its own from now on.
    LeftInstrument[v] = -1;
    AddInstrument(w, LiveVoices[v].Instrument);
  }
  // Asked again whatever was asked before: one given back meanwhile is decoded anew.
  PrepareSamples(w.all);
  // The decoded samples go into their buffers a few at a tick: a whole
  // instrument at once holds its tick long past the next one's time, and the
  // ticks that then catch up count off the first question's sound early, so
  // it would be cut short. The lesson goes on at a tick that found every one
  // in its buffer already, and so took no time for them.
  const auto start = std::chrono::steady_clock::now();
  bool ready = true;
  for (int32_t k : w.all) {
    if (SampleInBuffer(k)) continue;
    ready = false;
    if (std::chrono::steady_clock::now() - start >= kBufferingPerTick) break;
    if (SampleDecoded(k)) SampleBuffer(k);
  }
  return ready;
}
