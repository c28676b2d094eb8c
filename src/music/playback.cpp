/*
 * Prepares the sound of live voices, starts prepared voices together and silences them. PlayVoice
 * chooses by ToneFrequency between a bank sample, a sine tone and a two-tone figure, binds the
 * buffer to the voice's source and leaves a slot number in VoiceSampleSlot. RecordPlayingSlots
 * must follow: it starts the bound sources in one call and copies their slots to VoicePlayingSlot,
 * which tells PlayVoice and StopAllVoices what to stop. Sound calls go through the one installed
 * layer.
 */
#include "music/playback.h"

#include <algorithm>
#include <string>

#include "music/chord_player.h"
#include "music/media_voices.h"
#include "music/pitch.h"
#include "core/stop.h"
#include "core/util.h"
#include "platform/sound_output.h"
#include "platform/trace.h"

// Slot last prepared for each voice; 0 means nothing was bound, and RecordPlayingSlots then skips
// the voice.
int32_t VoiceSampleSlot[5] = {0, 0, 0, 0, 0};
int32_t VoicePlayingSlot[5] = {0, 0, 0, 0, 0};
// Shared by the voices, not kept per voice: storing a new figure changes it for each live voice
// whose ToneFrequency selects it.
TwoToneParams TwoToneParamsA;
TwoToneParams TwoToneParamsB;

namespace {

VoiceSoundLayer* Layer = &ProgramVoiceLayer;

VoiceSoundLayer& Sound() {
  // Playing with no sound layer installed is a programming error of the caller.
  if (Layer == nullptr) StopProgram(0, 18026);  // no sound layer installed
  return *Layer;
}

bool ValidVoice(int32_t v) { return v >= 1 && v <= 4; }

// NoInstrument is not in this list: PlayVoiceSynthesized handles it earlier with the empty sound,
// and MakeVoiceTonesAhead makes nothing for it.
bool HasSound(int32_t instrument) { return instrument == Flute || instrument == Sinus || instrument == Solfege; }

// Gain and pan are read from the live record at this moment, so they must be set before the voice
// is prepared.
void Bind(int32_t v, uint32_t buffer, int32_t together) {
  VoiceRecord& voice = LiveVoices[v];
  Sound().SetVoiceSource(Sound().VoiceSource(v), buffer, voice.Gain, VoicePan(voice), together,
                         voice.SourcePosition);
}

// The two-tone figure a synthesized voice sounds, or none for a lone sine tone.
const TwoToneParams* TwoTonesOf(const VoiceRecord& voice) {
  // Negative frequencies are markers, not pitches: -8.0 selects figure A, another negative value
  // figure B. The exact comparison holds because the marker is stored as the same literal.
  if (voice.ToneFrequency >= 0.0) return nullptr;
  return voice.ToneFrequency == -8.0 ? &TwoToneParamsA : &TwoToneParamsB;
}

// Both the play and the making ahead describe their tones through this function, so the same voice
// state gives the same figure and the buffer made ahead can be found.
ToneFigure TonesOf(const VoiceRecord& voice, const TwoToneParams* twoTones) {
  if (twoTones == nullptr) return {.frequency1 = voice.ToneFrequency, .length1Ms = static_cast<double>(voice.ToneMs)};
  return {.twoTones = true,
          .frequency1 = twoTones->FirstFrequency,
          .length1Ms = static_cast<double>(twoTones->FirstMs),
          .frequency2 = twoTones->SecondFrequency,
          .length2Ms = static_cast<double>(twoTones->SecondMs),
          .gapMs = static_cast<double>(twoTones->GapMs)};
}

void PlayVoiceSynthesized(int32_t v, int32_t together, const TwoToneParams* twoTones) {
  VoiceRecord& voice = LiveVoices[v];
  if (voice.Instrument == NoInstrument) {
    VoiceSampleSlot[v] = kEmptySoundSlot;
    Sound().StopSource(Sound().VoiceSource(v));
    Bind(v, Sound().SampleBuffer(kEmptySoundSlot), together);
    return;
  }
  if (!HasSound(voice.Instrument)) return;
  // Voice 2 records 377, for example. The number lies outside the sample bank and only has to be
  // nonzero for RecordPlayingSlots to start the voice.
  VoiceSampleSlot[v] = kToneSlotBase + v;
  const uint32_t source = Sound().VoiceSource(v);
  uint32_t buffer = Sound().ToneBufferHolding(v, TonesOf(voice, twoTones));
  // Stopped before the buffer is refilled or exchanged, since OpenAL refuses both while the source
  // is playing from it.
  Sound().StopSource(source);
  if (buffer == 0) {
    buffer = Sound().ToneBuffer(v);
    if (twoTones == nullptr)
      Sound().SynthesizeTone(source, voice.ToneMs, buffer, voice.ToneFrequency);
    else
      Sound().SynthesizeTwoTones(source, twoTones->FirstMs, twoTones->SecondMs, twoTones->FirstFrequency,
                                 twoTones->SecondFrequency, twoTones->GapMs, buffer);
    // Noted only when the tones had to be made now, not when a held buffer was found.
    NoteFrameStepForTrace("tone", v);
  }
  Bind(v, buffer, together);
}

void StoreTwoTones(TwoToneParams& params, int32_t voice, double toneFrequency, double f1, double f2, int32_t ms1,
                   int32_t ms2, int32_t gap) {
  params.FirstFrequency = f1;
  params.SecondFrequency = f2;
  params.FirstMs = ms1;
  params.SecondMs = ms2;
  params.GapMs = gap;
  // The figure is stored even for a voice number outside 1..4; only the marker that selects it is
  // then left out.
  if (ValidVoice(voice)) LiveVoices[voice].ToneFrequency = toneFrequency;
}

}  // namespace

VoiceSoundLayer* SetVoiceSoundLayer(VoiceSoundLayer* layer) {
  VoiceSoundLayer* previous = Layer;
  Layer = layer;
  return previous;
}

VoiceSoundLayer* CurrentVoiceSoundLayer() { return Layer; }

// X 332 is the centre and 96 units to either side are full left or right: 380 gives 50, 236 gives
// -100.
int32_t VoicePan(const VoiceRecord& voice) { return Round((voice.X - 332) / 96.0 * 100.0); }

// Pitches 3..51 map to slots 1..49.
int32_t FluteSampleSlot(int32_t pitch) {
  if (pitch < 3 || pitch > 51) StopProgram(pitch, 18001);
  return pitch - 2;
}

// Pitches 3..51 map to slots 111..159.
int32_t SinusSampleSlot(int32_t pitch) {
  if (pitch < 3 || pitch > 51) StopProgram(0, 18002);
  return pitch + 108;
}

// White keys and sharp-written black keys use slots 62..110, flat-written black keys 258..277,
// because the sung name differs while the pitch is the same.
int32_t SolfegeSampleSlot(bool writtenAsFlat, int32_t pitch) {
  if (pitch < 3 || pitch > 51) StopProgram(0, 18003);
  const int32_t pc = pitch % 12;
  const bool black = pc == 1 || pc == 4 || pc == 6 || pc == 9 || pc == 11;
  if (!black || !writtenAsFlat) return pitch + 59;
  // The twenty flat-named black keys from 4 to 49 follow each other from slot 258.
  int32_t index = 0;
  // Counts the black keys below this pitch. For 13 these are 4, 6, 9 and 11, so the slot is 262.
  for (int32_t p = 4; p < pitch; ++p) {
    const int32_t c = p % 12;
    if (c == 1 || c == 4 || c == 6 || c == 9 || c == 11) ++index;
  }
  return 258 + index;
}

// A flat is drawn on the natural above its sounding code, a sharp on the one below: code 185 drawn
// at 190 is a flat, at 180 a sharp. An undisplaced natural gives false.
bool IsSpelledFlat(const VoiceRecord& voice) { return voice.DrawnStaffCode > voice.StaffCode; }

// Only prepares the voice; the source stays silent until RecordPlayingSlots starts it.
void PlayVoice(int32_t v, int32_t together) {
  if (!ValidVoice(v)) return;
  if (VoicePlayingSlot[v] != 0) {
    Sound().StopSource(Sound().VoiceSource(v));
    VoicePlayingSlot[v] = 0;
  }
  LiveVoices[v].Started = 1;
  NoteFrameStepForTrace("voice", v);
  // Nothing is bound until a branch binds it: a voice of an instrument
  // without sounds stays silent instead of replaying its source's old buffer.
  VoiceSampleSlot[v] = 0;
  const double f = LiveVoices[v].ToneFrequency;
  if (f == 0.0) PlayVoiceSample(v, together);
  else if (f > 0.0) PlayVoiceSineTone(v, together);
  else if (f == -8.0) PlayVoiceTwoToneA(v, together);
  else PlayVoiceTwoToneB(v, together);
}

// Takes the tones as they stand now. If ToneMs or the figure changes before the play, the held
// buffer no longer matches and the play makes the tones itself.
void MakeVoiceTonesAhead(int32_t v) {
  if (!ValidVoice(v)) return;
  const VoiceRecord& voice = LiveVoices[v];
  if (voice.ToneFrequency == 0.0 || !HasSound(voice.Instrument)) return;
  Sound().MakeTonesAhead(v, TonesOf(voice, TwoTonesOf(voice)));
}

void PlayVoiceSample(int32_t v, int32_t together) {
  if (!ValidVoice(v)) return;
  VoiceRecord& voice = LiveVoices[v];
  int32_t slot;
  switch (voice.Instrument) {
    case NoInstrument: slot = kEmptySoundSlot; break;
    // The sounding staff code decides the sample, not Pitch.
    case Flute: slot = FluteSampleSlot(StaffCodeToSemitone(voice.StaffCode)); break;
    case Sinus: slot = SinusSampleSlot(StaffCodeToSemitone(voice.StaffCode)); break;
    case Solfege: slot = SolfegeSampleSlot(IsSpelledFlat(voice), StaffCodeToSemitone(voice.StaffCode)); break;
    // VoiceSampleSlot keeps the 0 that PlayVoice put there, so the voice is not started.
    default: return;  // no samples for the other instruments
  }
  VoiceSampleSlot[v] = slot;
  Sound().StopSource(Sound().VoiceSource(v));
  Bind(v, Sound().SampleBuffer(slot), together);
}

void PlayVoiceSineTone(int32_t v, int32_t together) {
  if (ValidVoice(v)) PlayVoiceSynthesized(v, together, nullptr);
}
void PlayVoiceTwoToneA(int32_t v, int32_t together) {
  if (ValidVoice(v)) PlayVoiceSynthesized(v, together, &TwoToneParamsA);
}
void PlayVoiceTwoToneB(int32_t v, int32_t together) {
  if (ValidVoice(v)) PlayVoiceSynthesized(v, together, &TwoToneParamsB);
}

// The first n played voices only name live voices through Number; state, slot and source belong to
// the live voice.
void RecordPlayingSlots(int32_t n) {
  if (n < 1 || n > 4) return;
  // Marking by live voice number passes a source once even if two played voices name the same one.
  bool marked[5] = {false, false, false, false, false};
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t j = PlayedVoices[k].Number;
    if (!ValidVoice(j) || !LiveVoices[j].Started || VoiceSampleSlot[j] == 0) continue;
    VoicePlayingSlot[j] = VoiceSampleSlot[j];
    marked[j] = true;
  }
  uint32_t sources[4];
  int32_t count = 0;
  for (int32_t j = 1; j <= 4; ++j)
    if (marked[j]) sources[count++] = Sound().VoiceSource(j);
  if (TraceEnabled()) {
    NoteFrameStepForTrace("play");
    NoteSoundStartForTrace();
  }
  Sound().PlaySources(sources, count);
  if (!TraceEnabled()) return;
  // What each voice sounds, at which gain and place, for a test that listens
  // to it: a bank slot, or its tones (the first's frequency and length, the
  // second's and the gap between them; a lone tone has no second). Told
  // once the voices play: where they did start (a mix may have come before
  // their play), and what the frame did before it.
  std::string line = "voices sound:";
  for (int32_t j = 1; j <= 4; ++j) {
    if (!marked[j]) continue;
    const VoiceRecord& v = LiveVoices[j];
    TwoToneParams tones;
    if (v.ToneFrequency > 0.0) {
      tones.FirstFrequency = v.ToneFrequency;
      tones.FirstMs = v.ToneMs;
    } else if (v.ToneFrequency < 0.0) {
      tones = v.ToneFrequency == -8.0 ? TwoToneParamsA : TwoToneParamsB;
    }
    line += " [slot " + std::to_string(VoiceSampleSlot[j]) + " gain " + std::to_string(v.Gain) + " pan " +
            std::to_string(VoicePan(v)) + " tones " + std::to_string(tones.FirstFrequency) + " " +
            std::to_string(tones.FirstMs) + " " + std::to_string(tones.SecondFrequency) + " " +
            std::to_string(tones.SecondMs) + " " + std::to_string(tones.GapMs) + "]";
  }
  line += " " + SoundStartAgainstFrame();
  // With nothing started, sources[0] holds no value, hence the test.
  if (count != 0) line += ", started at " + std::to_string(SourceStartClockNs(sources[0])) + " ns";
  TraceLine(line + ", " + FrameStepsForTrace());
}

// Stops only the sources recorded as playing, and also resets the wobble and the chord player's
// state and countdown, so it must run before a new playback is set up.
void StopAllVoices() {
  uint32_t sounding[4];
  int32_t count = 0;
  for (int32_t v = 1; v <= 4; ++v) {
    if (VoicePlayingSlot[v] != 0) sounding[count++] = Sound().VoiceSource(v);
    VoicePlayingSlot[v] = 0;
    LiveVoices[v].Sounding = 0;
  }
  if (TraceEnabled() && count != 0) {
    const std::string line = "voices stop " + SoundStopTime();
    TraceLine(line + ", stopped at " + std::to_string(PauseSourcesClockNs(sounding, count)) + " ns");
  }
  Sound().StopSources(sounding, count);
  WobbleCounter = 0;
  ChordPlaybackState = 0;
  ChordPlaybackCountdown = 0;
  // Keeps RecordPlayingSlots from starting a voice again until PlayVoice has prepared it anew.
  for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Started = 0;
}

void SetVoiceTwoToneA(int32_t voice, double f1, double f2, int32_t ms1, int32_t ms2, int32_t gap) {
  StoreTwoTones(TwoToneParamsA, voice, -8.0, f1, f2, ms1, ms2, gap);
}
void SetVoiceTwoToneB(int32_t voice, double f1, double f2, int32_t ms1, int32_t ms2, int32_t gap) {
  StoreTwoTones(TwoToneParamsB, voice, -9.0, f1, f2, ms1, ms2, gap);
}

// The frequency must be above 0, since 0.0 would select a sample. PlayedVoices[1] is copied while
// the voice is still inactive and without its tone; the sound is prepared from LiveVoices[1].
void PlaySineTone(int32_t lengthMs, double frequency) {
  StopAllVoices();
  ResetVoices(14);
  LiveVoices[1].X = 332;
  LiveVoices[1].Active = 0;
  PlayedVoices[1] = LiveVoices[1];
  StopAllVoices();
  LiveVoices[1].Active = 1;
  LiveVoices[1].ToneFrequency = frequency;
  LiveVoices[1].ToneMs = lengthMs;
  StartChordPlaybackGap(7, 0, MsToTicks(lengthMs));
}

// Voices 1 to 3 each get one sine tone at centre and gain 50, and here the played copies are taken
// after the tone is set. Voice 4 stays as SetDominant7Voices leaves it.
void PlaySineTriad(int32_t lengthMs, double frequency1, double frequency2, double frequency3) {
  StopAllVoices();
  SetDominant7Voices(14, 0);
  const double f[3] = {frequency1, frequency2, frequency3};
  for (int32_t k = 1; k <= 3; ++k) {
    VoiceRecord& v = LiveVoices[k];
    v.X = 332;
    v.Gain = 50;
    v.Active = 1;
    v.ToneFrequency = f[k - 1];
    v.ToneMs = lengthMs;
    PlayedVoices[k] = v;
  }
  StartChordPlayback(11, 0);
}
