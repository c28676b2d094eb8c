#include "media/sample_bank.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <mutex>
#include <vector>

#include "media/sound.h"
#include "media/worker_handoff.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "platform/job_queue.h"
#include "platform/paths.h"
#include "platform/sound_output.h"
#include "platform/trace.h"

ALuint SampleBuffers[kSampleBufferCount] = {};
std::string SamplePaths[kSampleFileCount + 1];
ALuint Sources[kSourceCount] = {};
ALuint ToneBuffers[kToneBufferCount] = {};
ALuint SpareToneBuffers[kToneBufferCount] = {};

namespace {
// Entry k of the bank is kSampleFileNames[k - 1]. The order is fixed: chord
// samples sit at their chord codes and the lessons index the rest by number.
constexpr const char* kSampleFileNames[kSampleFileCount] = {
    "fluteC2.ogg",
    "fluteCis2.ogg",
    "fluteD2.ogg",
    "fluteDis2.ogg",
    "fluteE2.ogg",
    "fluteF2.ogg",
    "fluteFis2.ogg",
    "fluteG2.ogg",
    "fluteGis2.ogg",
    "fluteA2.ogg",
    "fluteAis2.ogg",
    "fluteB2.ogg",
    "fluteC3.ogg",
    "fluteCis3.ogg",
    "fluteD3.ogg",
    "fluteDis3.ogg",
    "fluteE3.ogg",
    "fluteF3.ogg",
    "fluteFis3.ogg",
    "fluteG3.ogg",
    "fluteGis3.ogg",
    "fluteA3.ogg",
    "fluteAis3.ogg",
    "fluteB3.ogg",
    "fluteC4.ogg",
    "fluteCis4.ogg",
    "fluteD4.ogg",
    "fluteDis4.ogg",
    "fluteE4.ogg",
    "fluteF4.ogg",
    "fluteFis4.ogg",
    "fluteG4.ogg",
    "fluteGis4.ogg",
    "fluteA4.ogg",
    "fluteAis4.ogg",
    "fluteB4.ogg",
    "fluteC5.ogg",
    "fluteCis5.ogg",
    "fluteD5.ogg",
    "fluteDis5.ogg",
    "fluteE5.ogg",
    "fluteF5.ogg",
    "fluteFis5.ogg",
    "fluteG5.ogg",
    "fluteGis5.ogg",
    "fluteA5.ogg",
    "fluteAis5.ogg",
    "fluteB5.ogg",
    "fluteC6.ogg",
    "fluteCis6.ogg",
    "fluteD6.ogg",
    "fluteDis6.ogg",
    "fluteE6.ogg",
    "fluteF6.ogg",
    "fluteFis6.ogg",
    "fluteG6.ogg",
    "fluteGis6.ogg",
    "fluteA6.ogg",
    "fluteAis6.ogg",
    "fluteB6.ogg",
    "fluteC7.ogg",
    "maleC2.ogg",
    "maleCis2.ogg",
    "maleD2.ogg",
    "maleDis2.ogg",
    "maleE2.ogg",
    "maleF2.ogg",
    "maleFis2.ogg",
    "maleG2.ogg",
    "maleGis2.ogg",
    "maleA2.ogg",
    "maleAis2.ogg",
    "maleB2.ogg",
    "maleC3.ogg",
    "maleCis3.ogg",
    "maleD3.ogg",
    "maleDis3.ogg",
    "maleE3.ogg",
    "maleF3.ogg",
    "maleFis3.ogg",
    "maleG3.ogg",
    "maleGis3.ogg",
    "maleA3.ogg",
    "maleAis3.ogg",
    "maleB3.ogg",
    "maleC4.ogg",
    "maleCis4.ogg",
    "maleD4.ogg",
    "maleDis4.ogg",
    "maleE4.ogg",
    "maleF4.ogg",
    "maleFis4.ogg",
    "maleG4.ogg",
    "maleGis4.ogg",
    "maleA4.ogg",
    "maleAis4.ogg",
    "maleB4.ogg",
    "maleC5.ogg",
    "maleCis5.ogg",
    "maleD5.ogg",
    "maleDis5.ogg",
    "maleE5.ogg",
    "maleF5.ogg",
    "maleFis5.ogg",
    "maleG5.ogg",
    "maleGis5.ogg",
    "maleA5.ogg",
    "maleAis5.ogg",
    "maleB5.ogg",
    "maleC6.ogg",
    "sinusC2.ogg",
    "sinusCis2.ogg",
    "sinusD2.ogg",
    "sinusDis2.ogg",
    "sinusE2.ogg",
    "sinusF2.ogg",
    "sinusFis2.ogg",
    "sinusG2.ogg",
    "sinusGis2.ogg",
    "sinusA2.ogg",
    "sinusAis2.ogg",
    "sinusB2.ogg",
    "sinusC3.ogg",
    "sinusCis3.ogg",
    "sinusD3.ogg",
    "sinusDis3.ogg",
    "sinusE3.ogg",
    "sinusF3.ogg",
    "sinusFis3.ogg",
    "sinusG3.ogg",
    "sinusGis3.ogg",
    "sinusA3.ogg",
    "sinusAis3.ogg",
    "sinusB3.ogg",
    "sinusC4.ogg",
    "sinusCis4.ogg",
    "sinusD4.ogg",
    "sinusDis4.ogg",
    "sinusE4.ogg",
    "sinusF4.ogg",
    "sinusFis4.ogg",
    "sinusG4.ogg",
    "sinusGis4.ogg",
    "sinusA4.ogg",
    "sinusAis4.ogg",
    "sinusB4.ogg",
    "sinusC5.ogg",
    "sinusCis5.ogg",
    "sinusD5.ogg",
    "sinusDis5.ogg",
    "sinusE5.ogg",
    "sinusF5.ogg",
    "sinusFis5.ogg",
    "sinusG5.ogg",
    "sinusGis5.ogg",
    "sinusA5.ogg",
    "sinusAis5.ogg",
    "sinusB5.ogg",
    "sinusC6.ogg",
    "ChordC.ogg",
    "ChordCm.ogg",
    "ChordC7.ogg",
    "ChordCX.ogg",
    "ChordCm7.ogg",
    "ChordCis.ogg",
    "ChordCism.ogg",
    "ChordCis7.ogg",
    "ChordCisX.ogg",
    "ChordCism7.ogg",
    "ChordD.ogg",
    "ChordDm.ogg",
    "ChordD7.ogg",
    "ChordDX.ogg",
    "ChordDm7.ogg",
    "ChordDis.ogg",
    "ChordDism.ogg",
    "ChordDis7.ogg",
    "ChordDisX.ogg",
    "ChordDism7.ogg",
    "ChordE.ogg",
    "ChordEm.ogg",
    "ChordE7.ogg",
    "ChordEX.ogg",
    "ChordEm7.ogg",
    "ChordF.ogg",
    "ChordFm.ogg",
    "ChordF7.ogg",
    "ChordFX.ogg",
    "ChordFm7.ogg",
    "ChordFis.ogg",
    "ChordFism.ogg",
    "ChordFis7.ogg",
    "ChordFisX.ogg",
    "ChordFism7.ogg",
    "ChordG.ogg",
    "ChordGm.ogg",
    "ChordG7.ogg",
    "ChordGX.ogg",
    "ChordGm7.ogg",
    "ChordGis.ogg",
    "ChordGism.ogg",
    "ChordGis7.ogg",
    "ChordGisX.ogg",
    "ChordGism7.ogg",
    "ChordA.ogg",
    "ChordAm.ogg",
    "ChordA7.ogg",
    "ChordAX.ogg",
    "ChordAm7.ogg",
    "ChordAis.ogg",
    "ChordAism.ogg",
    "ChordAis7.ogg",
    "ChordAisX.ogg",
    "ChordAism7.ogg",
    "ChordB.ogg",
    "ChordBm.ogg",
    "ChordB7.ogg",
    "ChordBX.ogg",
    "ChordBm7.ogg",
    "CountNumClick.wav",
    "CountEeClick.wav",
    "CountAndClick.wav",
    "CountAaClick.wav",
    "CountTripClick.wav",
    "CountLetClick.wav",
    "CountNumClick1.wav",
    "CountNumClick2.wav",
    "CountNumClick3.wav",
    "CountNumClick4.wav",
    "CountNumClick5.wav",
    "CountNumClick6.wav",
    "CountNumClick7.wav",
    "CountNumClick8.wav",
    "CountNumClick9.wav",
    "CountNumClick10.wav",
    "CountNumClick11.wav",
    "CountNumClick12.wav",
    "CountNumClick13.wav",
    "CountNumClick14.wav",
    "CountNumClick15.wav",
    "CountNumClick16.wav",
    "CountNumClickCount.wav",
    "CountNumClickEe.wav",
    "CountNumClickAnd.wav",
    "CountNumClickAa.wav",
    "CountNumClickTrip.wav",
    "CountNumClickLet.wav",
    "PurrloFeedbackHmmm.ogg",
    "PurrloFeedbackOkay.ogg",
    "PurrloFeedbackGood.ogg",
    "PurrloFeedbackVeryGood.ogg",
    "PurrloFeedbackExcellent.ogg",
    "PurrloFeedbackFantastic.ogg",
    "SummerWine.wav",
    "CountAaClick.wav",
    "CountAaClick.wav",
    "PurrloSoLetUs.wav",
    "maleDes2.ogg",
    "maleEs2.ogg",
    "maleGes2.ogg",
    "maleAs2.ogg",
    "maleBes2.ogg",
    "maleDes3.ogg",
    "maleEs3.ogg",
    "maleGes3.ogg",
    "maleAs3.ogg",
    "maleBes3.ogg",
    "maleDes4.ogg",
    "maleEs4.ogg",
    "maleGes4.ogg",
    "maleAs4.ogg",
    "maleBes4.ogg",
    "maleDes5.ogg",
    "maleEs5.ogg",
    "maleGes5.ogg",
    "maleAs5.ogg",
    "maleBes5.ogg",
    "SinusDown.ogg",
    "emptySoundWav.wav",
};

enum class Loader { Ogg, Wav };
struct SampleBatch {
  int32_t step;
  int32_t first;
  int32_t last;
  Loader loader;
  int32_t stop;
};
constexpr SampleBatch kSampleBatches[] = {
    {322, 1, 6, Loader::Ogg, 5503},       {323, 7, 12, Loader::Ogg, 5504},
    {324, 13, 18, Loader::Ogg, 5505},     {325, 19, 24, Loader::Ogg, 5506},
    {326, 25, 30, Loader::Ogg, 5507},     {327, 31, 36, Loader::Ogg, 5508},
    {328, 37, 42, Loader::Ogg, 5509},     {329, 43, 61, Loader::Ogg, 5510},
    {330, 62, 67, Loader::Ogg, 5511},     {331, 68, 73, Loader::Ogg, 5512},
    {332, 74, 79, Loader::Ogg, 5513},     {333, 80, 85, Loader::Ogg, 5514},
    {334, 86, 91, Loader::Ogg, 5515},     {335, 92, 97, Loader::Ogg, 5516},
    {336, 98, 103, Loader::Ogg, 5517},    {337, 104, 110, Loader::Ogg, 5518},
    {338, 111, 116, Loader::Ogg, 5519},   {339, 117, 122, Loader::Ogg, 5520},
    {340, 123, 128, Loader::Ogg, 5521},   {341, 129, 134, Loader::Ogg, 5522},
    {342, 135, 140, Loader::Ogg, 5523},   {343, 141, 146, Loader::Ogg, 5524},
    {344, 147, 152, Loader::Ogg, 5525},   {345, 153, 159, Loader::Ogg, 5526},
    {346, 160, 169, Loader::Ogg, 5527},   {347, 170, 179, Loader::Ogg, 5528},
    {348, 180, 184, Loader::Ogg, 5529},   {349, 185, 194, Loader::Ogg, 5530},
    {350, 195, 204, Loader::Ogg, 5531},   {351, 205, 214, Loader::Ogg, 5532},
    {352, 215, 219, Loader::Ogg, 5533},   {353, 220, 247, Loader::Wav, 5534},
    {354, 248, 253, Loader::Ogg, 5535},   {355, 258, 278, Loader::Ogg, 5536},
    {356, 279, 279, Loader::Wav, 5536},
};

const SampleBatch* BatchOf(int32_t k) {
  for (const SampleBatch& batch : kSampleBatches)
    if (k >= batch.first && k <= batch.last) return &batch;
  return nullptr;
}

bool IsOggSample(int32_t k) {
  const SampleBatch* batch = BatchOf(k);
  return batch != nullptr && batch->loader == Loader::Ogg;
}

// The Ogg samples are decoded when first needed, not at start-up: a screen
// asks ahead for those it may play and worker threads decode them; the
// main thread puts a decoded sample into its buffer (a copy) at its first
// use. No worker calls OpenAL, so none can be inside it when a stop closes
// the sound devices, and each worker gets its file's path with the job
// (platform/job_queue.h). The main thread never decodes a sample nor waits
// for a worker's: a sample used before a worker has it is asked for ahead
// of the others, and its sound is held until a later tick finds it decoded
// (HeldSounds below).
// A decoding failure stops the program at the sample's first use after it,
// with the stop of the loading step that checked the file.
class BankSamples {
 public:
  BankSamples() : slots_(kSampleFileCount + 1) {}

  // first: ahead of the samples asked for before (one a sound waits for).
  void Ask(int32_t k, bool first) {
    if (!IsOggSample(k) || SamplePaths[k].empty()) return;
    std::lock_guard<std::mutex> hold(lock_);
    Slot& slot = slots_[k];
    // A sample given back while a worker decodes it is wanted again after all.
    if (slot.state == State::Decoding) slot.dropOnceDecoded = false;
    if (finished_) return;
    if (slot.state == State::Queued && first) {
      // Its job waits behind others: one more goes first, and the later
      // one finds it begun.
      workers_.HandFirst([this, k, path = SamplePaths[k]] { Decode(k, path); });
      return;
    }
    if (slot.state != State::Empty) return;
    if (!workers_.running()) workers_.Start(WorkerCount(2));
    slot.state = State::Queued;
    auto job = [this, k, path = SamplePaths[k]] { Decode(k, path); };
    if (first)
      workers_.HandFirst(std::move(job));
    else
      workers_.Hand(std::move(job));
  }

  // Sample k into its buffer if a worker has decoded it; true once it is
  // there. One not decoded yet is asked for first. A sample in its buffer
  // already is told without the workers' lock: a question's frame that binds
  // its voices' samples then waits for no worker (one put off by a busy
  // machine while it holds the lock would hold the sound back as long).
  bool Take(int32_t k) {
    if (inBuffer_[k]) return true;
    std::unique_lock<std::mutex> hold(lock_);
    Slot& slot = slots_[k];
    if (slot.state != State::Decoded) {
      hold.unlock();
      Ask(k, true);
      return false;
    }
    DecodedOgg decoded = std::move(slot.decoded);
    slot.decoded = DecodedOgg();
    slot.state = State::Loaded;
    inBuffer_[k] = true;
    hold.unlock();
    NoteFrameStepForTrace("buffering", k);
    BufferDecodedOgg(decoded, SampleBuffers[k], BatchOf(k)->stop);
    return true;
  }

  bool Loaded(int32_t k) { return IsOggSample(k) && inBuffer_[k]; }

  bool Decoded(int32_t k) {
    if (!IsOggSample(k) || SamplePaths[k].empty()) return true;
    std::lock_guard<std::mutex> hold(lock_);
    return slots_[k].state == State::Decoded || slots_[k].state == State::Loaded;
  }

  // Empties the buffers of the decoded samples, except those a source is
  // playing or holding paused (they go at a later release). A sample a
  // worker is decoding is not waited for: its worker drops it when done.
  void Release() {
    std::unique_lock<std::mutex> hold(lock_);
    ForgetQueued();
    for (Slot& slot : slots_)
      if (slot.state == State::Decoding) slot.dropOnceDecoded = true;
    std::vector<ALuint> held;
    for (ALuint source : Sources) {
      ALint buffer = 0, state = AL_STOPPED;
      alGetSourcei(source, AL_BUFFER, &buffer);
      alGetSourcei(source, AL_SOURCE_STATE, &state);
      if (buffer == 0) continue;
      if (state == AL_PLAYING || state == AL_PAUSED)
        held.push_back(static_cast<ALuint>(buffer));
      else if (std::find(std::begin(SampleBuffers), std::end(SampleBuffers), static_cast<ALuint>(buffer)) !=
               std::end(SampleBuffers))
        alSourcei(source, AL_BUFFER, 0);
    }
    alGetError();
    for (int32_t k = 1; k <= kSampleFileCount; ++k) {
      Slot& slot = slots_[k];
      if (slot.state == State::Decoded) {
        slot.decoded = DecodedOgg();
        slot.state = State::Empty;
        continue;
      }
      if (slot.state != State::Loaded) continue;
      if (std::find(held.begin(), held.end(), SampleBuffers[k]) != held.end()) continue;
      alBufferData(SampleBuffers[k], AL_FORMAT_MONO16, nullptr, 0, 44100);
      if (alGetError() != AL_NO_ERROR) continue;
      slot.decoded = DecodedOgg();
      slot.state = State::Empty;
      inBuffer_[k] = false;
    }
  }

  // New buffers hold no sample: what the slots said of the old ones no
  // longer holds, and the sound devices the workers were finished for are
  // open again, so decoding ahead starts afresh.
  void Renew() {
    Finish();
    std::lock_guard<std::mutex> hold(lock_);
    finished_ = false;
    for (Slot& slot : slots_) slot = Slot();
    inBuffer_.reset();
  }

  // Ends the work: each worker finishes the sample in hand and stops; what
  // is asked for later is not decoded (the sound devices are closing).
  void Finish() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      finished_ = true;
      ForgetQueued();
    }
    workers_.Stop();
  }

 private:
  enum class State { Empty, Queued, Decoding, Decoded, Loaded };
  struct Slot {
    State state = State::Empty;
    DecodedOgg decoded;  // decoded by a worker, not yet in its buffer
    bool dropOnceDecoded = false;  // given back while a worker decodes it
  };
  // Under the lock: the samples asked for and not begun are no longer
  // asked for; their jobs, when they come, pass them over.
  void ForgetQueued() {
    for (Slot& slot : slots_)
      if (slot.state == State::Queued) slot.state = State::Empty;
  }

  // A worker's job: sample k decoded from path (SamplePaths[k] when it was
  // asked for), unless it is no longer queued.
  void Decode(int32_t k, const std::string& path) {
    std::unique_lock<std::mutex> hold(lock_);
    Slot& slot = slots_[k];
    if (slot.state != State::Queued) return;
    slot.state = State::Decoding;
    hold.unlock();
    DecodedOgg decoded;
    DecodeOggAhead(path, decoded);
    hold.lock();
    if (slot.dropOnceDecoded) {
      slot.dropOnceDecoded = false;
      slot.state = State::Empty;
      hold.unlock();
      return;  // the samples go here, off the main thread
    }
    slot.decoded = std::move(decoded);
    slot.state = State::Decoded;
  }

  std::vector<Slot> slots_;
  // The samples in their buffers (the slots Loaded): only the main thread,
  // which fills and empties the buffers, reads or changes it.
  std::bitset<kSampleFileCount + 1> inBuffer_;
  std::mutex lock_;
  bool finished_ = false;
  JobQueue workers_;
};

// Never destroyed: its workers are stopped before the sound devices close
// (FinishSampleBankDecoding) and the rest is left to the system.
BankSamples& Bank() {
  static BankSamples* bank = new BankSamples;
  return *bank;
}

// The cheap part of loading a sample at start-up: the file is there and
// opens as a whole Ogg Vorbis stream. Its samples are decoded when needed.
void CheckOggSample(int32_t k, int32_t stop) {
  const OggDecodeResult result = CheckOggFile(SamplePaths[k]);
  if (result == OggDecodeResult::Failed) StopOnUnreadableFile(0, stop, ResolvePath(SamplePaths[k]));
  if (result != OggDecodeResult::Decoded) StopOnDamagedFile(0, stop, ResolvePath(SamplePaths[k]));
}

void LoadBatch(const SampleBatch& batch) {
  for (int32_t k = batch.first; k <= batch.last; ++k) {
    if (batch.loader == Loader::Ogg) {
      CheckOggSample(k, batch.stop);
    } else if (!LoadWavIntoBuffer(SamplePaths[k], SampleBuffers[k], batch.stop)) {
      StopProgram(0, batch.stop);
    }
  }
}
}  // namespace

const char* SampleFileName(int32_t k) {
  if (k < 1 || k > kSampleFileCount) return "";
  return kSampleFileNames[k - 1];
}

namespace {
// What each tone buffer holds: ToneBuffers' entries first, then the spares'.
struct ToneBufferNote {
  bool known = false;
  ToneFigure figure;
};
ToneBufferNote ToneBufferNotes[2 * kToneBufferCount];

ToneBufferNote* NoteOf(ALuint buffer) {
  if (buffer == 0) return nullptr;
  for (int32_t k = 0; k < kToneBufferCount; ++k) {
    if (ToneBuffers[k] == buffer) return &ToneBufferNotes[k];
    if (SpareToneBuffers[k] == buffer) return &ToneBufferNotes[kToneBufferCount + k];
  }
  return nullptr;
}

void ForgetToneBufferNotes() {
  for (ToneBufferNote& note : ToneBufferNotes) note = {};
}
}  // namespace

void LoadSampleBankStep(int32_t step) {
  if (step < 320 || step > 357) StopProgram(0, 5538);
  if (step == 320) {
    StartSampleBankAfresh();
    alGetError();
    alGenBuffers(kSampleBufferCount, SampleBuffers);
    if (alGetError() != AL_NO_ERROR) StopProgram(0, 5501);
    alGenSources(kSourceCount, Sources);
    if (alGetError() != AL_NO_ERROR) StopProgram(0, 5502);
    return;
  }
  if (step == 321) {
    for (int32_t k = 1; k <= kSampleFileCount; ++k) SamplePaths[k] = DataFolder + "Sounds/" + kSampleFileNames[k - 1];
    return;
  }
  if (step == 357) {
    for (ALuint& source : Sources) ResetSource(source);
    alGenBuffers(kToneBufferCount, ToneBuffers);
    alGenBuffers(kToneBufferCount, SpareToneBuffers);
    if (alGetError() != AL_NO_ERROR) StopProgram(0, 5537);
    ForgetToneBufferNotes();
    return;
  }
  for (const SampleBatch& batch : kSampleBatches)
    if (batch.step == step) LoadBatch(batch);
}

ALuint SampleBuffer(int32_t k) {
  if (k < 0 || k >= kSampleBufferCount) return 0;
  if (IsOggSample(k) && !SamplePaths[k].empty()) Bank().Take(k);
  NoteFrameStepForTrace("sample", k);
  return SampleBuffers[k];
}

void PrepareSamples(const std::vector<int32_t>& samples) {
  for (int32_t k : samples) Bank().Ask(k, false);
}

bool SampleLoaded(int32_t k) { return Bank().Loaded(k); }

bool SampleInBuffer(int32_t k) {
  if (k < 0 || k >= kSampleBufferCount) return false;
  return !IsOggSample(k) || SamplePaths[k].empty() || Bank().Loaded(k);
}

bool SampleDecoded(int32_t k) { return k >= 0 && k < kSampleBufferCount && Bank().Decoded(k); }

namespace {
// The sources bound to a sample not in its buffer yet (the sample each waits
// for), and the plays asked of them, each with the sources it starts
// together. Only the main thread reads or changes them.
std::map<ALuint, int32_t> HeldBindings;
std::vector<std::vector<ALuint>> HeldPlays;

// The Ogg sample whose buffer this is (one with a file to decode), or 0.
int32_t OggSampleOf(ALuint buffer) {
  if (buffer == 0) return 0;
  for (int32_t k = 1; k <= kSampleFileCount; ++k)
    if (SampleBuffers[k] == buffer) return IsOggSample(k) && !SamplePaths[k].empty() ? k : 0;
  return 0;
}

void DropFromHeldPlays(ALuint source) {
  for (std::vector<ALuint>& play : HeldPlays) std::erase(play, source);
  std::erase_if(HeldPlays, [](const std::vector<ALuint>& play) { return play.empty(); });
}
}  // namespace

bool BindSampleLater(ALuint source, ALuint buffer) {
  const int32_t k = OggSampleOf(buffer);
  if (k == 0 || Bank().Take(k)) {
    HeldBindings.erase(source);
    return false;
  }
  HeldBindings[source] = k;
  TraceLine("sample " + std::to_string(k) + " held for its decoding");
  return true;
}

bool PlayLater(const ALuint* sources, int32_t n) {
  if (HeldBindings.empty()) return false;
  bool waits = false;
  for (int32_t i = 0; i < n; ++i) waits = waits || HeldBindings.contains(sources[i]);
  if (!waits) return false;
  for (int32_t i = 0; i < n; ++i) DropFromHeldPlays(sources[i]);
  HeldPlays.emplace_back(sources, sources + n);
  return true;
}

void DropHeldPlay(ALuint source) {
  if (!HeldPlays.empty()) DropFromHeldPlays(source);
}

void ForgetHeldSound(ALuint source) {
  HeldBindings.erase(source);
  DropHeldPlay(source);
}

namespace {
// Whether the source was given another buffer, or set going, since it was
// held: the sound it waited for is no longer wanted there.
bool SourceTakenOver(ALuint source) {
  ALint buffer = 0, state = AL_INITIAL;
  alGetSourcei(source, AL_BUFFER, &buffer);
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  if (alGetError() != AL_NO_ERROR) return true;
  return buffer != 0 || state == AL_PLAYING || state == AL_PAUSED;
}
}  // namespace

void StartHeldSounds() {
  for (auto it = HeldBindings.begin(); it != HeldBindings.end();) {
    if (SourceTakenOver(it->first)) {
      DropFromHeldPlays(it->first);
      it = HeldBindings.erase(it);
      continue;
    }
    if (!Bank().Take(it->second)) {
      ++it;
      continue;
    }
    alSourcei(it->first, AL_BUFFER, static_cast<ALint>(SampleBuffers[it->second]));
    if (alGetError() != AL_NO_ERROR) StopProgram(0, 4033);
    it = HeldBindings.erase(it);
  }
  for (auto it = HeldPlays.begin(); it != HeldPlays.end();) {
    const std::vector<ALuint>& play = *it;
    if (std::any_of(play.begin(), play.end(), [](ALuint s) { return HeldBindings.contains(s); })) {
      ++it;
      continue;
    }
    alSourcePlayv(static_cast<ALsizei>(play.size()), play.data());
    if (alGetError() != AL_NO_ERROR) StopProgram(0, 4036);
    TraceLine("held sound started");
    it = HeldPlays.erase(it);
  }
}

bool SoundsHeld() { return !HeldBindings.empty() || !HeldPlays.empty(); }

void DropHeldSounds() {
  HeldBindings.clear();
  HeldPlays.clear();
}

void ReleaseSamples() {
  DropHeldSounds();
  Bank().Release();
}

void FinishSampleBankDecoding() {
  DropHeldSounds();
  Bank().Finish();
}

void StartSampleBankAfresh() {
  DropHeldSounds();
  Bank().Renew();
  ForgetToneBufferNotes();
}

void NoteToneBufferHolds(ALuint buffer, const ToneFigure& figure) {
  if (ToneBufferNote* note = NoteOf(buffer)) *note = {true, figure};
}

bool ToneBufferHolds(ALuint buffer, const ToneFigure& figure) {
  const ToneBufferNote* note = NoteOf(buffer);
  return note != nullptr && note->known && note->figure == figure;
}

