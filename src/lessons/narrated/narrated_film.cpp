#include "lessons/narrated/narrated_film.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gui/shapes.h"
#include "gui/text.h"
#include "media/ogg_prefetch.h"
#include "media/accompaniment_load.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "media/texture_pack.h"
#include "music/playback.h"
#include "platform/trace.h"
#include "core/frame_record.h"
#include "core/glut_guard.h"
#include "core/page_trim.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"

// --- clock ------------------------------------------------------------------------------

void RestartTickGrid() {
  TickNumber = 0;
  TickOrigin = SafeGlutGet(GLUT_ELAPSED_TIME);
}

void RetryLoadingStepSoon() {
  TickNumber = 0;
  TickOrigin = SafeGlutGet(GLUT_ELAPSED_TIME) + 10;
}

// --- image sets -------------------------------------------------------------------------

namespace {

// The pictures of the pack opened last are read ahead on a worker thread;
// each load makes the next one into a texture.
std::string AheadPath;
int32_t AheadNext = 0;

void ReadPackAhead(const std::string& path, const NarratedImageSet& set, bool mipmapped) {
  std::vector<PackedPictureShape> shapes;
  for (int32_t k = 1; k <= set.Count(); ++k) {
    const TextureSize size = set.sizes[static_cast<std::size_t>(k - 1)];
    shapes.push_back({size.width, size.height, mipmapped, !mipmapped, !set.Drawn(k)});
  }
  StartPackPrefetch(path, std::move(shapes));
  AheadPath = path;
  AheadNext = 0;
}

uint32_t LoadAhead(int32_t width, int32_t height, int32_t wrap, bool mipmapped) {
  const uint32_t name = TakePrefetchedPicture(AheadPath, AheadNext, width, height, wrap, mipmapped);
  if (name == 0) return mipmapped ? LoadPackedTexture(width, height, wrap) : LoadTrimmedPicture(width, height);
  ++AheadNext;
  return name;
}
uint32_t LoadAheadTexture(int32_t width, int32_t height, int32_t wrap) { return LoadAhead(width, height, wrap, true); }
uint32_t LoadAheadPicture(int32_t width, int32_t height, int32_t wrap) { return LoadAhead(width, height, wrap, false); }
bool AheadReady() { return PrefetchedPictureReady(AheadPath, AheadNext); }
void SkipAhead(int32_t width, int32_t height) {
  if (PassPrefetchedPicture(AheadPath, AheadNext)) ++AheadNext;
  else SkipPackedPicture(width, height);
}

void CloseAheadPack() {
  FinishPackPrefetch();
  AheadPath.clear();
  CloseTexturePack();
}
}  // namespace

NarratedPackReader RealNarratedPackReader() {
  return {OpenTexturePack, LoadAheadTexture, CloseAheadPack, DeletePackedTexture, ReadPackAhead, LoadAheadPicture,
          SkipAhead, AheadReady};
}
NarratedPackReader NarratedPacks = RealNarratedPackReader();

namespace {
// Whether the set's textures are made with one level (a reader without that
// way makes every set mipmapped).
bool MadeAtOwnSize(const NarratedImageSet& set) {
  return set.drawnAtOwnSize && NarratedPacks.loadAtOwnSize != nullptr;
}

// The set whose pack the reader has open (null: none).
const NarratedImageSet* OpenSet = nullptr;

// What loading sets a little per tick may spend of a tick, in ms.
constexpr int32_t kSetLoadingPerTickMs = 15;
// The sets the film waits for, loaded in this order: those a frame that
// draws them from its start asked for, and those a page turn left unfinished.
std::vector<NarratedImageSet*> Waited;

// Deletes the set's textures and clears its flag; it stays waited for.
void ReleaseSetTextures(NarratedImageSet& set);
}  // namespace

bool LoadNarratedImageSetStep(NarratedImageSet& set, int32_t step) {
  if (set.loaded) return true;
  const int32_t n = set.Count();
  const int32_t closing = set.closingStep > 0 ? set.closingStep : n;
  if (set.names.size() != static_cast<std::size_t>(n + 1)) set.names.assign(static_cast<std::size_t>(n + 1), 0);
  if (step == 0) {
    const std::string path = DataFolder + "images.prod/Images" + std::to_string(set.packNumber);
    NarratedPacks.open(path);
    if (NarratedPacks.readAhead != nullptr) NarratedPacks.readAhead(path, set, !MadeAtOwnSize(set));
    OpenSet = &set;
    set.nextStep = 1;
    return false;
  }
  if (step >= 1 && step <= n) {
    const TextureSize size = set.sizes[static_cast<std::size_t>(step - 1)];
    if (!set.Drawn(step) && NarratedPacks.skip != nullptr)
      NarratedPacks.skip(size.width, size.height);
    else
      set.names[static_cast<std::size_t>(step)] =
          (MadeAtOwnSize(set) ? NarratedPacks.loadAtOwnSize : NarratedPacks.load)(size.width, size.height, 0);
  }
  set.nextStep = step + 1;
  if (step == closing && step >= 1) {
    NarratedPacks.close();
    if (OpenSet == &set) OpenSet = nullptr;
    set.loaded = true;
    set.nextStep = 0;
    return set.completingStepReports;
  }
  return false;
}

void LoadNarratedImageSetAtOnce(NarratedImageSet& set) {
  if (set.loaded) return;
  // A set begun with another pack opened since starts again; one whose pack
  // is still open goes on where it stopped.
  if (set.nextStep > 0 && OpenSet != &set) FreeNarratedImageSet(set);
  const int32_t closing = set.closingStep > 0 ? set.closingStep : set.Count();
  for (int32_t step = set.nextStep; step <= closing; ++step) LoadNarratedImageSetStep(set, step);
}

namespace {
// Within a tick: loads the waited sets in their order, only pictures the
// read-ahead has ready and no longer than a tick can afford; true once none
// is waited for.
bool LoadWaitedSets() {
  const int32_t start = SafeGlutGet(GLUT_ELAPSED_TIME);
  while (!Waited.empty()) {
    NarratedImageSet* set = Waited.front();
    // A set begun with another pack opened since starts again.
    if (!set->loaded && set->nextStep > 0 && OpenSet != set) ReleaseSetTextures(*set);
    while (!set->loaded) {
      const int32_t step = set->nextStep;
      const bool reads = step >= 1 && step <= set->Count();
      if (reads && NarratedPacks.pictureReady != nullptr && !NarratedPacks.pictureReady()) return false;
      LoadNarratedImageSetStep(*set, step);
      if (!set->loaded && SafeGlutGet(GLUT_ELAPSED_TIME) - start >= kSetLoadingPerTickMs) return false;
    }
    Waited.erase(Waited.begin());
  }
  return true;
}
}  // namespace

bool NarratedImageSetsReady(std::span<NarratedImageSet* const> sets) {
  for (NarratedImageSet* set : sets)
    if (!set->loaded && std::find(Waited.begin(), Waited.end(), set) == Waited.end()) Waited.push_back(set);
  if (TickDrawing) return LoadWaitedSets();
  const std::vector<NarratedImageSet*> all = std::move(Waited);
  Waited.clear();
  for (NarratedImageSet* set : all) LoadNarratedImageSetAtOnce(*set);
  return true;
}

bool WaitedImageSetsReady() { return NarratedImageSetsReady(std::span<NarratedImageSet* const>()); }

bool OpenImageSetStepReady() {
  if (!TickDrawing || OpenSet == nullptr || OpenSet->loaded || NarratedPacks.pictureReady == nullptr) return true;
  const int32_t step = OpenSet->nextStep;
  return step < 1 || step > OpenSet->Count() || NarratedPacks.pictureReady();
}

namespace {
void ReleaseSetTextures(NarratedImageSet& set) {
  // A set whose loading was cut short holds textures without its flag.
  bool freed = false;
  for (uint32_t& name : set.names) {
    if (name != 0) {
      NarratedPacks.deleteTexture(name);
      freed = true;
    }
    name = 0;
  }
  set.loaded = false;
  set.nextStep = 0;
  if (OpenSet == &set) OpenSet = nullptr;
  // The allocator would keep the set's pages for pictures that may never come.
  if (freed) TrimFreedPagesSoon();
}
}  // namespace

void FreeNarratedImageSet(NarratedImageSet& set) {
  ReleaseSetTextures(set);
  // A set freed is no longer waited for.
  std::erase(Waited, &set);
}

void BindNarratedTexture(uint32_t texture) {
  if (texture == 0) StopProgram(0, kStopUnloadedPicture);
  glBindTexture(GL_TEXTURE_2D, texture);
}

// --- narrator clips and the opening song --------------------------------------------------

std::string NarratorClipPath(const std::string& phrase) { return DataFolder + "Sounds/Purrlo" + phrase + ".ogg"; }

void BuildNarratorClipPaths(NarratorClips& clips, std::span<const char* const> phrases) {
  clips.paths.assign(phrases.size(), std::string());
  for (std::size_t k = 1; k < phrases.size(); ++k) clips.paths[k] = NarratorClipPath(phrases[k]).substr(0, 255);
}

void MakeNarratorClipBuffers(NarratorClips& clips, int32_t bufferCount, int32_t stop) {
  clips.buffers.assign(static_cast<std::size_t>(bufferCount), 0);
  alGetError();
  alGenBuffers(bufferCount, clips.buffers.data());
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stop);
  clips.buffersMade = true;
  clips.held.resize(clips.paths.size(), kClipNotHeld);
  std::vector<std::string> paths;
  std::vector<ALuint> buffers;
  for (std::size_t k = 1; k < clips.held.size() && k < clips.buffers.size(); ++k)
    if (clips.held[k] == kClipAsked) {
      paths.push_back(clips.paths[k]);
      buffers.push_back(clips.buffers[k]);
    }
  SetOggPrefetchBuffers(paths, buffers);
}

namespace {
bool AnyTime(const NarratorClips& clips, int32_t k) {
  if (clips.plan == nullptr) return false;
  return std::find(clips.plan->anyTime.begin(), clips.plan->anyTime.end(), k) != clips.plan->anyTime.end();
}

int32_t ClipFailStop(const NarratorClips& clips, int32_t k) {
  return clips.plan != nullptr && clips.plan->failStop != nullptr ? clips.plan->failStop(k) : 4005;
}

// An empty buffer gives its sound's memory back; a buffer on a source
// cannot be changed and stays as it is.
bool EmptyClipBuffer(ALuint buffer) {
  static const int16_t kNothing[1] = {0};
  alGetError();
  alBufferData(buffer, AL_FORMAT_MONO16, kNothing, 0, 44100);
  return alGetError() == AL_NO_ERROR;
}
}  // namespace

bool NarratorClipBatchReady(const NarratorClips& clips, int32_t first, int32_t last) {
  if (!TickDrawing) return true;
  const std::vector<bool> wanted = WantedNarratorClips(clips);
  for (int32_t k = std::max(first, 1); k <= last; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (i >= clips.paths.size() || i >= clips.held.size() || !wanted[i]) continue;
    if (clips.held[i] == kClipAsked && OggPrefetchFileState(clips.paths[i]) == OggPrefetchState::Pending) return false;
  }
  return true;
}

void LoadNarratorClipBatch(NarratorClips& clips, int32_t first, int32_t last, int32_t stop) {
  const std::vector<bool> wanted = WantedNarratorClips(clips);
  for (int32_t k = first; k <= last; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (i >= clips.paths.size() || i >= clips.buffers.size()) StopProgram(k, stop);
    if (wanted[i]) ReadyNarratorClip(clips, k);
  }
}

void PlayNarratorClip(NarratorClips& clips, int32_t k, int32_t frame) {
  const auto i = static_cast<std::size_t>(k);
  if (!clips.buffersMade || i >= clips.buffers.size()) return StopFilmClip();
  if (!AnyTime(clips, k)) clips.anchor = k;
  ReadyNarratorClip(clips, k);
  StartFilmClip(clips.buffers[i], frame);
}


std::vector<bool> WantedNarratorClips(const NarratorClips& clips) {
  const int32_t n = static_cast<int32_t>(clips.paths.size());
  std::vector<bool> wanted(static_cast<std::size_t>(std::max(n, 0)), clips.plan == nullptr);
  if (clips.plan == nullptr) {
    if (n > 0) wanted[0] = false;
    return wanted;
  }
  const NarratorClipPlan& plan = *clips.plan;
  const auto mark = [&](int32_t from, int32_t to) {
    for (int32_t k = std::max(from, 1); k <= to && k < n; ++k) wanted[static_cast<std::size_t>(k)] = true;
  };
  for (int32_t k : plan.anyTime) mark(k, k);
  mark(clips.anchor - plan.behind, clips.anchor + plan.ahead);
  const int32_t pages = static_cast<int32_t>(plan.pageFirstClip.size());
  for (int32_t p = clips.page - 1; p <= clips.page + 1; ++p) {
    const int32_t first = p >= 0 && p < pages ? plan.pageFirstClip[static_cast<std::size_t>(p)] : 0;
    if (first > 0) mark(first, first + (p == clips.page ? plan.ahead : plan.pageAhead));
  }
  return wanted;
}

void SetNarratorClipPage(NarratorClips& clips, int32_t page) {
  clips.page = page;
  if (clips.plan == nullptr) return;
  const auto p = static_cast<std::size_t>(page);
  const int32_t first = p < clips.plan->pageFirstClip.size() ? clips.plan->pageFirstClip[p] : 0;
  if (first > 0) clips.anchor = first - 1;
}

void BufferNarratorClip(NarratorClips& clips, int32_t k, const DecodedOgg& decoded, int32_t failStop) {
  const auto i = static_cast<std::size_t>(k);
  BufferDecodedOgg(decoded, clips.buffers[i], failStop);
  clips.held.resize(clips.paths.size(), kClipNotHeld);
  clips.held[i] = kClipBuffered;
}

void ReadyNarratorClip(NarratorClips& clips, int32_t k) {
  const auto i = static_cast<std::size_t>(k);
  clips.held.resize(clips.paths.size(), kClipNotHeld);
  if (i >= clips.held.size() || i >= clips.buffers.size()) return;
  if (clips.held[i] == kClipBuffered) return;
  if (clips.held[i] == kClipNotHeld || OggPrefetchFileState(clips.paths[i]) != OggPrefetchState::Ready)
    ++clips.decodedWhenStarted;
  DecodedOgg clip;
  LoadPrefetchedOgg(clips.paths[i], clips.buffers[i], ClipFailStop(clips, k), clip);
  clips.held[i] = kClipBuffered;
}

void KeepNarratorClipsAhead(NarratorClips& clips) {
  if (!clips.buffersMade) return;
  clips.held.resize(clips.paths.size(), kClipNotHeld);
  const std::vector<bool> wanted = WantedNarratorClips(clips);
  ALint onSource = 0;
  alGetSourcei(Sources[1], AL_BUFFER, &onSource);
  alGetError();
  std::vector<std::string> ask;
  std::vector<ALuint> into;
  bool emptied = false;
  for (std::size_t i = 1; i < clips.held.size() && i < clips.buffers.size(); ++i) {
    uint8_t& held = clips.held[i];
    if (held == kClipAsked) {
      const OggPrefetchState state = OggPrefetchFileState(clips.paths[i]);
      if (state == OggPrefetchState::Ready) {
        DecodedOgg clip;
        LoadPrefetchedOgg(clips.paths[i], clips.buffers[i], ClipFailStop(clips, static_cast<int32_t>(i)), clip);
        held = kClipBuffered;
      } else if (state == OggPrefetchState::NotHeld) {
        held = kClipNotHeld;  // another prefetch took the workers' place
      }
    }
    if (wanted[i] && held == kClipNotHeld) {
      ask.push_back(clips.paths[i]);
      into.push_back(clips.buffers[i]);
      held = kClipAsked;
    } else if (!wanted[i] && held == kClipBuffered && static_cast<ALuint>(onSource) != clips.buffers[i] &&
               EmptyClipBuffer(clips.buffers[i])) {
      held = kClipNotHeld;
      emptied = true;
    }
  }
  // The sound was allocated by the workers: their heaps keep its pages.
  if (emptied) TrimFreedPagesSoon();
  if (ask.empty()) return;
  AddOggPrefetchFiles(ask);
  SetOggPrefetchBuffers(ask, into);
}

int64_t NarratorClipBytes(const NarratorClips& clips) {
  if (!clips.buffersMade) return 0;
  int64_t total = 0;
  for (std::size_t i = 1; i < clips.buffers.size(); ++i) {
    ALint size = 0;
    alGetBufferi(clips.buffers[i], AL_SIZE, &size);
    total += size;
  }
  alGetError();
  return total;
}

void StopAndDetachSource(ALuint source, int32_t stopStop, int32_t detachStop) {
  // The song source may be waiting for the accompaniment's buffer.
  AwaitAccompaniment();
  alGetError();
  alSourceStop(source);
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stopStop);
  alSourcei(source, AL_BUFFER, 0);
  if (alGetError() != AL_NO_ERROR) StopProgram(0, detachStop);
}

void ReleaseNarratorClips(NarratorClips& clips, const ClipReleaseStops& stops) {
  if (!clips.buffersMade) return;
  StopFilmClip();  // a waiting clip must not start from a deleted buffer
  StopAndDetachSource(Sources[1], stops.stopSource, stops.detach);
  alDeleteBuffers(static_cast<ALsizei>(clips.buffers.size()), clips.buffers.data());
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stops.deleteBuffers);
  clips.buffers.assign(clips.buffers.size(), 0);
  clips.buffersMade = false;
  clips.held.assign(clips.held.size(), kClipNotHeld);
}

std::string LoadingSongPath() { return DataFolder + "Sounds/HeIsAJollyGoodFellow.ogg"; }

void PrefetchNarratedSounds(NarratorClips& clips) {
  std::vector<std::string> paths{LoadingSongPath()};
  const std::vector<bool> wanted = WantedNarratorClips(clips);
  clips.held.assign(clips.paths.size(), kClipNotHeld);
  for (std::size_t k = 1; k < clips.paths.size(); ++k)
    if (wanted[k]) {
      paths.push_back(clips.paths[k]);
      clips.held[k] = kClipAsked;
    }
  StartOggPrefetch(std::move(paths));
  // The workers also put the song into the accompaniment's buffer: the
  // whole song is too much to buffer within a tick.
  SetOggPrefetchBuffers({LoadingSongPath()}, {SampleBuffers[kAccompanimentBuffer]});
}

bool LoadingSongReady() {
  if (!TickDrawing) return true;
  return !AccompanimentLoadRunning() && OggPrefetchFileState(LoadingSongPath()) != OggPrefetchState::Pending;
}

void StartLoadingSong(int32_t stopStop, int32_t detachStop, int32_t loadStop) {
  // The song goes into the accompaniment's buffer, which its source (once the
  // accompaniment's own load has ended) must let go of before anyone writes
  // it. The workers decode the song and fill the buffer; where they cannot
  // fill it, it is put into the buffer here.
  StopAndDetachSource(Sources[4], stopStop, detachStop);
  DecodedOgg song;
  LoadPrefetchedOgg(LoadingSongPath(), SampleBuffers[kAccompanimentBuffer], 4005, song);
  (void)loadStop;  // an unreadable song stops in the loader, with the loader's number, as it always did
  ResetSourceWithBuffer(Sources[4], SampleBuffers[kAccompanimentBuffer]);
  alSourcePlay(Sources[4]);
  alGetError();  // read and not acted on: a song that does not start only leaves the loading silent
}

// --- the film's clip and its clock ----------------------------------------------------------

double ClipLengthMs(ALuint buffer) {
  ALint size = 0, channels = 1, bits = 16, rate = 44100;
  alGetBufferi(buffer, AL_SIZE, &size);
  alGetBufferi(buffer, AL_CHANNELS, &channels);
  alGetBufferi(buffer, AL_BITS, &bits);
  alGetBufferi(buffer, AL_FREQUENCY, &rate);
  alGetError();
  const int32_t frameBytes = channels * bits / 8;
  return frameBytes > 0 && rate > 0 ? 1000.0 * (size / frameBytes) / rate : 0.0;
}

namespace {
struct FilmClip {
  ALuint buffer = 0;
  int32_t frame = 0;  // the frame whose scene started it
};
FilmClip Sounding;  // the clip the film started last
FilmClip Waiting;   // buffer 0: none

// Queries leave no error behind for the next checked call.
ALint ClipSourceInt(ALenum what) {
  ALint v = 0;
  alGetSourcei(Sources[1], what, &v);
  alGetError();
  return v;
}

bool FilmClipSounding() {
  return Sounding.buffer != 0 && ClipSourceInt(AL_SOURCE_STATE) == AL_PLAYING &&
         static_cast<ALuint>(ClipSourceInt(AL_BUFFER)) == Sounding.buffer;
}

// The clip's play position in whole samples of its buffer. The mixer moves
// it a block at a time, and a frame's share of the clip often ends on a
// block's end: counted in samples the frame is due there, where the same
// position in seconds (a float) falls a hair short and the film would poll
// the timer until the next block.
struct ClipPosition {
  ALint samples = 0;
  ALint rate = 0;
  double Ms() const { return rate > 0 ? 1000.0 * samples / rate : 0.0; }
  // The position ms into the clip, in samples.
  long long SamplesAt(double ms) const { return std::llround(ms * rate / 1000.0); }
};

ClipPosition Played() {
  ClipPosition p;
  alGetSourcei(Sources[1], AL_SAMPLE_OFFSET, &p.samples);
  alGetBufferi(Sounding.buffer, AL_FREQUENCY, &p.rate);
  alGetError();
  return p;
}

double PlayedMs() { return Played().Ms(); }

std::vector<FilmClipRecord> Records;
constexpr std::size_t kRecordsKept = 256;

// The play position the film last waited at for the sounding clip, and
// since when: a position that stands still for a second is a mixer that no
// longer plays. Each clip is watched afresh, since a new clip's first wait
// is at the position an earlier clip's first wait often was (its start).
struct StillPosition {
  ALint samples = -1;
  int32_t sinceMs = 0;
};
StillPosition Still;

// Stops the clip source, noting a film clip cut while it still sounds.
void StopClipSource() {
  if (FilmClipSounding()) {
    const double played = PlayedMs();
    for (auto it = Records.rbegin(); it != Records.rend(); ++it)
      if (it->buffer == Sounding.buffer) {
        if (it->cutAtMs < 0) it->cutAtMs = played;
        break;
      }
  }
  StopSource(Sources[1]);
}

void Play(const FilmClip& clip) {
  StopClipSource();
  PlayBufferOnSource(Sources[1], clip.buffer);
  Sounding = clip;
  Still = {};
  if (Records.size() >= kRecordsKept) Records.erase(Records.begin());
  Records.push_back({clip.buffer, clip.frame, SafeGlutGet(GLUT_ELAPSED_TIME), ClipLengthMs(clip.buffer), -1});
  if (TraceEnabled()) TraceLine("film clip of frame " + std::to_string(clip.frame) + " started");
}

// The next tick delay ms from now, as the timer's grid.
void NextTickIn(double ms) {
  TickNumber = 0;
  TickOrigin = SafeGlutGet(GLUT_ELAPSED_TIME) + Round(std::max(0.0, ms));
}
}  // namespace

void StartFilmClip(ALuint buffer, int32_t frame) {
  if (buffer == 0) return StopFilmClip();
  const bool sounding = FilmClipSounding();
  if (sounding && Sounding.buffer == buffer && Sounding.frame == frame) return;
  if (Waiting.buffer == buffer && Waiting.frame == frame) return;
  if (sounding) {
    Waiting = {buffer, frame};
    return;
  }
  Waiting = {};
  Play({buffer, frame});
}

void StopFilmClip() {
  Waiting = {};
  StopClipSource();
}

void LeaveNarratedPage() {
  StopFilmClip();
  StopAllVoices();
  DropHeldSounds();
  if (TraceEnabled()) TraceLine("narrated page left");
}

std::span<const FilmClipRecord> FilmClipRecords() { return Records; }
void ClearFilmClipRecords() { Records.clear(); }

void StartWaitingFilmClip() {
  if (Waiting.buffer == 0 || FilmClipSounding()) return;
  Play(Waiting);
  Waiting = {};
}

bool FilmFrameEarly(int32_t frame) {
  if (!TickDrawing || !FilmClipSounding()) return false;
  double due = (frame - Sounding.frame) * kTickPeriodMs;
  if (Waiting.buffer != 0) {
    // The scene of a clip that waits for the sounding one begins when that
    // one has ended: a starved mixer can still be playing it when the
    // timer's tick for its end comes.
    if (frame <= Waiting.frame) return false;
    due = ClipLengthMs(Sounding.buffer);
  } else if (due <= 0 || due > ClipLengthMs(Sounding.buffer) + kTickPeriodMs) {
    return false;
  }
  const ClipPosition played = Played();
  const long long dueSamples = played.SamplesAt(due);
  if (played.rate <= 0 || played.samples >= dueSamples) return false;
  const int32_t now = SafeGlutGet(GLUT_ELAPSED_TIME);
  if (played.samples != Still.samples) {
    Still = {played.samples, now};
  } else if (now - Still.sinceMs >= 1000) {
    return false;  // a mixer that no longer plays must not stop the film
  }
  // Rounded up: a tick re-armed at once would find the mixer where it was.
  NextTickIn(std::ceil((dueSamples - played.samples) * 1000.0 / played.rate));
  // The frame before stays on show, and the next is compared with it.
  LeaveFrameOnShow();
  return true;
}

void TimeFilmByClip(int32_t nextFrame) {
  if (!FilmClipSounding()) return;
  const double played = PlayedMs();
  if (Waiting.buffer != 0) return NextTickIn(ClipLengthMs(Sounding.buffer) - played);
  const double due = (nextFrame - Sounding.frame) * kTickPeriodMs;
  // A frame set far from the clip's scene (a jump over a loading range) is
  // not the clip's to time.
  if (due < 0 || due > ClipLengthMs(Sounding.buffer) + kTickPeriodMs) return;
  NextTickIn(due - played);
}

// --- mascot -------------------------------------------------------------------------------

namespace {
constexpr double kMascotWidth = 190;
constexpr double kMascotHeight = 210;

uint32_t Images27(const MascotPictures& p, int32_t k) { return p.images27 ? p.images27->Texture(k) : 0; }
uint32_t Images14(const MascotPictures& p, int32_t k) { return p.images14 ? p.images14->Texture(k) : 0; }

uint32_t BodyPicture(const MascotPictures& p, int32_t pose) {
  if (pose >= 0 && pose <= 4) return Images27(p, 2 + 5 * pose);
  if (pose == 5) return Images27(p, 31);
  return Images14(p, pose == 6 ? 1 : 2);
}

// Mouth 1..4 of a pose (poses 6 and 7 speak with the mouths of pose 1).
uint32_t MouthPicture(const MascotPictures& p, int32_t pose, int32_t mouth) {
  const int32_t base = pose >= 0 && pose <= 4 ? 2 + 5 * pose : 7;
  return Images27(p, base + mouth);
}

bool RestAllowed(int32_t rest) { return (rest >= 0 && rest <= 3) || rest == 5; }

uint32_t RestPicture(const MascotPictures& p, int32_t pose, int32_t rest) {
  return rest == 5 ? Images14(p, 3) : MouthPicture(p, pose, rest + 1);
}

void MascotQuad(double z) {
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  FillTexturedRect(0, 0, kMascotWidth, kMascotHeight, z);
}

// Draws the mouth for a choice; a rest code the pose does not take stops.
void DrawMouth(const MascotPictures& p, int32_t pose, int32_t frame, MouthChoice mouth, int32_t badRestStop) {
  if (frame < 0) {
    MascotQuad(-3);  // no mouth chosen: the body picture stays bound
    return;
  }
  if (mouth.speaking) {
    BindNarratedTexture(MouthPicture(p, pose, mouth.value));
  } else {
    if (!RestAllowed(mouth.value)) StopProgram(0, badRestStop);
    BindNarratedTexture(RestPicture(p, pose, mouth.value));
  }
  MascotQuad(-3);
}
}  // namespace

int32_t SpeakingMouth(int32_t frameInClip) {
  static constexpr int32_t kCycle[6] = {1, 2, 3, 3, 2, 1};
  return kCycle[((frameInClip % 6) + 6) % 6];
}

MouthChoice MascotMouth(int32_t frame, int32_t clipLength, int32_t restMouth) {
  if (frame < clipLength) return {true, SpeakingMouth(frame)};
  return {false, restMouth};
}

MouthChoice MascotMouthThreeClips(int32_t frame, int32_t end1, int32_t rest1, int32_t start2, int32_t end2,
                                  int32_t rest2, int32_t start3, int32_t end3, int32_t rest3) {
  if (frame < end1) return {true, SpeakingMouth(frame)};
  if (frame < start2) return {false, rest1};
  if (frame < end2) return {true, SpeakingMouth(frame - start2)};
  if (frame < start3) return {false, rest2};
  if (frame < end3) return {true, SpeakingMouth(frame - start3)};
  return {false, rest3};
}

void DrawNarratedMascot(const MascotPictures& pictures, const MascotStops& stops, int32_t pose, int32_t frame,
                        int32_t clipLength, int32_t restMouth) {
  if (pose < 0 || pose > 7) StopProgram(0, stops.restBase + 8);
  BindNarratedTexture(BodyPicture(pictures, pose));
  if (pose == 5) {
    if (restMouth != 4) StopProgram(0, stops.restBase + 5);
    MascotQuad(-3);
    return;
  }
  MascotQuad(-4);
  DrawMouth(pictures, pose, frame, MascotMouth(frame, clipLength, restMouth), stops.restBase + pose);
}

void DrawNarratedMascotThreeClips(const MascotPictures& pictures, const MascotStops& stops, int32_t pose,
                                  int32_t frame, int32_t end1, int32_t rest1, int32_t start2, int32_t end2,
                                  int32_t rest2, int32_t start3, int32_t end3, int32_t rest3) {
  if (pose < 0 || pose > 5) StopProgram(0, stops.threeBadPose);
  BindNarratedTexture(BodyPicture(pictures, pose));
  if (pose == 5) {
    if (stops.threePose5Rest != 0 && rest1 != 4) StopProgram(0, stops.threePose5Rest);
    MascotQuad(-3);
    return;
  }
  MascotQuad(-4);
  const MouthChoice mouth = MascotMouthThreeClips(frame, end1, rest1, start2, end2, rest2, start3, end3, rest3);
  int32_t slot = 2;
  if (frame >= end1 && frame < start2) slot = 0;
  else if (frame >= end2 && frame < start3) slot = 1;
  DrawMouth(pictures, pose, frame, mouth, stops.threeRestBase + 3 * pose + slot);
}

int32_t FindMascotScene(const MascotTimeline& timeline, int32_t frame) {
  if (timeline.scenes.empty() || frame < timeline.scenes.front().first || frame > timeline.lastFrame) return -1;
  int32_t found = 0;
  for (std::size_t i = 0; i < timeline.scenes.size(); ++i)
    if (timeline.scenes[i].first <= frame) found = static_cast<int32_t>(i);
  return found;
}

void DrawMascotTimeline(const MascotPictures& pictures, const MascotStops& stops, const MascotTimeline& timeline,
                        double x, double y, int32_t frame) {
  glPushMatrix();
  glTranslated(x, y, 0);
  glColor4f(1, 1, 1, 0.4f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  const int32_t i = FindMascotScene(timeline, frame);
  if (i < 0) StopProgram(frame, timeline.stop);
  const MascotScene& scene = timeline.scenes[static_cast<std::size_t>(i)];
  const int32_t local = frame - scene.first;
  if (scene.threeClips)
    DrawNarratedMascotThreeClips(pictures, stops, scene.pose, local, scene.spans[1], 3, scene.spans[2],
                                 scene.spans[3], 3, scene.spans[4], scene.spans[5], 3);
  else
    DrawNarratedMascot(pictures, stops, scene.pose, local, scene.talk, 3);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

// --- bubbles and bars ---------------------------------------------------------------------

namespace {
enum class Pointer { Below, Up, Right };

SpeechBubbleWatch* Watch = nullptr;

void Bubble(Pointer pointer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
            const std::string& line1, const std::string& line2, const std::string& line3) {
  if (Watch != nullptr) {
    Watch->drawn.push_back({x, y, x + width, y + height});
    switch (pointer) {
      case Pointer::Below: Watch->drawn.push_back({x + pointerX, y - 10, x + pointerX + 12, y}); break;
      case Pointer::Up: Watch->drawn.push_back({x + pointerX, y + height, x + pointerX + 12, y + height + 50}); break;
      case Pointer::Right:
        Watch->drawn.push_back({x + width, y + height - pointerX - 12, x + width + 18, y + height - pointerX});
        break;
    }
    if (Watch->hide) return;
  }
  glPushMatrix();
  glTranslated(x, y, 0);
  glColor4f(1, 1, 1, 0.5f);
  FillRect(0, 0, width, height, -6);
  glBegin(GL_TRIANGLES);
  switch (pointer) {
    case Pointer::Below:
      glVertex3d(pointerX, 0, -6);
      glVertex3d(pointerX + 7, -10, -6);
      glVertex3d(pointerX + 12, 0, -6);
      break;
    case Pointer::Up:
      glVertex3d(pointerX, height, -6);
      glVertex3d(pointerX + 12, height, -6);
      glVertex3d(pointerX + 7, height + 50, -6);
      break;
    case Pointer::Right:
      glVertex3d(width, height - pointerX - 12, -6);
      glVertex3d(width + 18, height - pointerX - 7, -6);
      glVertex3d(width, height - pointerX, -6);
      break;
  }
  glEnd();
  glColor4f(0, 0, 1, 0.5f);
  if (!line1.empty()) {
    DrawBitmapText(TextFont, line1, 5, height - 20);
    if (!line2.empty()) DrawBitmapText(TextFont, line2, 5, height - 40);
    if (!line3.empty()) DrawBitmapText(TextFont, line3, 5, height - 60);
  }
  glPopMatrix();
}
}  // namespace

void WatchSpeechBubbles(SpeechBubbleWatch* watch) { Watch = watch; }

void DrawSpeechBubble(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX, const std::string& line1,
                      const std::string& line2, const std::string& line3) {
  Bubble(Pointer::Below, x, y, width, height, pointerX, line1, line2, line3);
}

void DrawSpeechBubbleTailUp(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                            const std::string& line1, const std::string& line2, const std::string& line3) {
  Bubble(Pointer::Up, x, y, width, height, pointerX, line1, line2, line3);
}

void DrawSpeechBubbleTailRight(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                               const std::string& line1, const std::string& line2, const std::string& line3) {
  Bubble(Pointer::Right, x, y, width, height, pointerX, line1, line2, line3);
}

void DrawNarratedLoadingBar(double fraction) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.5f, 0, 0.3f, 0.9f);
  FillRect(615, 100, 865, 120, -9);
  glColor4f(1, 0, 0.3f, 0.9f);
  FillRect(615, 100, 615 + 250 * fraction, 120, -6);
}
